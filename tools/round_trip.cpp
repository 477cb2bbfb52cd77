/*
 * Checks that parsing, printing and writing a source text lose nothing, and reports the first
 * difference found. check_file_round_trip runs the stages in order and stops at the first that
 * fails: check_prints_back compares token indices, then check_relexes compares the written text's
 * tokens with the originals. check_token_text_round_trip uses the second comparison alone, without
 * the parser. A default Mismatch means agreement.
 */
#include "tools/round_trip.h"

#include "examine/verify.h"
#include "text/lexer.h"
#include "text/std_text.h"
#include "tools/parsed_source.h"
#include "tools/source_text.h"

namespace tamblet {

namespace {

Mismatch mismatch(uint32_t token, std::string message) {
  return Mismatch{true, token, std::move(message)};
}

std::string shown(const Tree& tree, uint32_t i) {
  const Token& t = tree.tok(i);
  std::string s = "`";
  if (t.kind == TokKind::Open) {
    s += delim_open_text(t.delim);
  } else if (t.kind == TokKind::Close) {
    s += delim_close_text(t.delim);
  } else {
    if (t.raw) s += "r#";
    // Long literals are cut: the message is for a reader.
    std::string_view text = std_view(tree.text_of(i));
    s += text.substr(0, 40);
    if (text.size() > 40) s += "…";
  }
  s += '`';
  if (t.kind == TokKind::Punct) s += t.spacing == Spacing::Joint ? " (joint)" : " (alone)";
  return s;
}

// Each kind is compared only by what matters to it: spacing counts for punctuation, the raw flag
// for identifiers. Spans are left out, because the two trees are lexed from different texts.
bool same_token(const Tree& a, uint32_t i, const Tree& b, uint32_t j) {
  const Token& x = a.tok(i);
  const Token& y = b.tok(j);
  if (x.kind != y.kind) return false;
  switch (x.kind) {
    case TokKind::Open:
    case TokKind::Close:
      return x.delim == y.delim;
    case TokKind::Punct:
      return x.spacing == y.spacing && a.text_of(i) == b.text_of(j);
    case TokKind::Ident:
      return x.raw == y.raw && a.text_of(i) == b.text_of(j);
    case TokKind::Literal:
      return a.text_of(i) == b.text_of(j);
  }
  return false;
}

std::string line_col(const ParsedSource& src, uint32_t token) {
  if (token >= src.tree.tokens.size()) return "";
  SpanId span = src.tree.tok(token).span;
  const Token& t = src.tree.tok(token);
  // Delimiters are located by their delim_span instead of span.
  if (t.kind == TokKind::Open || t.kind == TokKind::Close) span = t.delim_span;
  if (!src.map.has(span)) return "";
  LineCol lc = src.map.line_col(src.map.range(span).lo);
  return std::to_string(lc.line) + ":" + std::to_string(lc.col);
}

}  // namespace

Mismatch check_prints_back(const Vec<uint32_t>& printed, uint32_t begin, uint32_t end) {
  uint32_t expected = begin;
  // The expected index advances in step with k, so the first one out of sequence ends the check.
  // With begin 0 and end 3, printed {0, 2} stops at k = 1, where 2 stands in place of 1.
  for (size_t k = 0; k < printed.size(); ++k, ++expected) {
    uint32_t got = printed[k];
    if (expected >= end) {
      return mismatch(got, "printed token " + std::to_string(got) + " after the last input token");
    }
    if (got != expected) {
      return mismatch(expected, "printed token " + std::to_string(got) + " where input token " +
                                    std::to_string(expected) + " belongs");
    }
  }
  // What was printed is right but ends early: with begin 0, end 5 and {0, 1, 2} printed, expected
  // is 3 and 2 tokens are missing.
  if (expected < end) {
    return mismatch(expected, "input token " + std::to_string(expected) + " not printed (" +
                                  std::to_string(end - expected) + " tokens missing at the end)");
  }
  return {};
}

Mismatch check_relexes(const Tree& tree, const Vec<uint32_t>& printed,
                       std::string_view text) {
  Tree again;
  SourceMap map;
  Status st = lex(text, again, map);
  if (!st.ok()) {
    // The failure lies in the written text, so the first printed token stands in as the place to
    // report.
    return mismatch(printed.empty() ? kNoOrigin : printed[0],
                    "the written text does not lex: " + map.describe(st.error().start) + ": " +
                        st.error().message);
  }
  // Only the common length is compared here. A difference in count is reported after the loop, so
  // that a changed token is named in preference to the count it may have upset.
  size_t n = std::min(printed.size(), again.tokens.size());
  for (size_t k = 0; k < n; ++k) {
    if (!same_token(tree, printed[k], again, static_cast<uint32_t>(k))) {
      return mismatch(printed[k], "written as " + shown(tree, printed[k]) + ", lexed back as " +
                                      shown(again, static_cast<uint32_t>(k)) + " (" +
                                      map.describe(again.tok(static_cast<uint32_t>(k)).span) +
                                      " of the text)");
    }
  }
  if (printed.size() != again.tokens.size()) {
    // If the text gave too few tokens, the first printed one without a partner is named. If it
    // gave too many, no input token corresponds to the surplus.
    return mismatch(n < printed.size() ? printed[n] : kNoOrigin,
                    "the text lexes to " + std::to_string(again.tokens.size()) +
                        " tokens instead of " + std::to_string(printed.size()));
  }
  return {};
}

Mismatch check_token_text_round_trip(std::string_view text) {
  Tree tree;
  SourceMap map;
  if (!lex(text, tree, map).ok()) return {};
  Vec<uint32_t> all(tree.tokens.size());
  // The indices in plain order take the place of a printed parse.
  for (uint32_t i = 0; i < all.size(); ++i) all[i] = i;
  return check_relexes(tree, all, to_source_text(tree, all));
}

FileRoundTrip check_file_round_trip(std::string_view text) {
  FileRoundTrip r;
  ParsedSource src;
  Status lexed = lex_source(text, src);
  r.tokens = src.token_count;
  auto fail = [&](FileRoundTrip::Stage stage, const Error& e) {
    r.stage = stage;
    LineCol lc = error_position(src, e);
    r.where = std::to_string(lc.line) + ":" + std::to_string(lc.col);
    r.message = to_std(e.message);
    return r;
  };
  if (!lexed.ok()) return fail(FileRoundTrip::Stage::Lex, lexed.error());
  Status parsed = parse_source_file(src);
  if (!parsed.ok()) return fail(FileRoundTrip::Stage::Parse, parsed.error());
  if (std::string fault = verify(src.tree, src.file); !fault.empty()) {
    // No position goes with this fault, so `where` stays empty.
    r.stage = FileRoundTrip::Stage::Layout;
    r.message = std::move(fault);
    return r;
  }

  Vec<uint32_t> printed = print_file(src);
  Mismatch m = check_prints_back(printed, 0, src.token_count);
  // The stage is set to the check just made, so a mismatch leaves it naming the right one.
  // Relexing is tried only when the printed indices agree, and Ok replaces the stage only when
  // both checks pass.
  r.stage = FileRoundTrip::Stage::Print;
  if (!m.found) {
    m = check_relexes(src.tree, printed, to_source_text(src.tree, printed));
    r.stage = FileRoundTrip::Stage::Relex;
  }
  if (!m.found) {
    r.stage = FileRoundTrip::Stage::Ok;
  } else {
    r.where = m.token == kNoOrigin ? "" : line_col(src, m.token);
    r.message = std::move(m.message);
  }
  return r;
}

std::string_view stage_name(FileRoundTrip::Stage s) {
  switch (s) {
    case FileRoundTrip::Stage::Ok: return "ok";
    case FileRoundTrip::Stage::Lex: return "lex";
    case FileRoundTrip::Stage::Parse: return "parse";
    case FileRoundTrip::Stage::Layout: return "layout";
    case FileRoundTrip::Stage::Print: return "print";
    case FileRoundTrip::Stage::Relex: return "relex";
  }
  return "?";
}

}  // namespace tamblet
