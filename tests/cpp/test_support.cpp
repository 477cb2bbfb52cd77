/*
 * Lets tests name tokens and spans by source text instead of by index. A Source lexes its text on
 * construction; span_of turns an occurrence of some text into a span, and token turns that span
 * into a token index. The free functions turn token lists into strings, which same_tokens compares
 * and dump_tokens prints for debugging. Failed lookups record a non-fatal test failure and return
 * a sentinel, so the calling test keeps running.
 */
#include "tests/cpp/test_support.h"

#include <gtest/gtest.h>

#include "text/lexer.h"
#include "syntax/print.h"

namespace tamblet::testing {

namespace {
// Matches no span the lexer makes, and is not the call-site or mixed-site handle.
constexpr SpanId kNoSpan{0x7FFFFFFFu};
}  // namespace

// A lexing error is reported here, but the object still exists; ok tells the two cases apart.
Source::Source(std::string_view text) {
  Status st = lex(text, tree, map);
  ok = st.ok();
  if (!ok) ADD_FAILURE() << "lex error: " << describe(st.error()) << "\nin: " << text;
}

SpanId Source::span_of(std::string_view text, int n) const {
  std::string_view src = map.source();
  size_t at = src.find(text);
  // Occurrences are counted in the raw text, inside longer words and overlapping ones too. In "fn
  // f" the text "f" first occurs within `fn`, so the name is occurrence 1.
  for (int k = 0; k < n && at != std::string_view::npos; ++k) at = src.find(text, at + 1);
  if (at == std::string_view::npos || text.empty()) {
    ADD_FAILURE() << "no occurrence " << n << " of `" << text << "` in: " << src;
    return kNoSpan;
  }
  auto lo = static_cast<uint32_t>(at);
  auto hi = static_cast<uint32_t>(at + text.size());
  for (uint32_t i = 0; i < map.size(); ++i) {
    // Both ends must match; a span that merely contains the text does not count.
    ByteRange r = map.range(SpanId::input(i));
    if (r.lo == lo && r.hi == hi) return SpanId::input(i);
  }
  ADD_FAILURE() << "no span covers exactly occurrence " << n << " of `" << text << "` ("
                << map.describe(SpanId::input(0)) << "…) in: " << src;
  return kNoSpan;
}

uint32_t Source::token(std::string_view text, int n) const {
  SpanId want = span_of(text, n);
  for (uint32_t i = 0; i < size(); ++i) {
    const Token& t = tree.tokens[i];
    bool delim = t.kind == TokKind::Open || t.kind == TokKind::Close;
    // A delimiter is looked up by delim_span, the others by span. When span_of has failed, its
    // sentinel matches nothing here and a second failure is recorded.
    if ((delim ? t.delim_span : t.span) == want) return i;
  }
  ADD_FAILURE() << "no token carries the span of occurrence " << n << " of `" << text << "`";
  return kNoOrigin;
}

std::string Source::render() const { return to_std(tamblet::render(tree, token_range(0, size()))); }

std::string Source::describe(const Error& e) const {
  std::string out = e.message + " at " + map.describe(e.start);
  if (e.end != e.start) out += " .. " + map.describe(e.end);
  return out;
}

Vec<uint32_t> token_range(uint32_t begin, uint32_t end) {
  Vec<uint32_t> out;
  for (uint32_t i = begin; i < end; ++i) out.push_back(i);
  return out;
}

Vec<std::string> token_texts(const Tree& tree, const Vec<uint32_t>& tokens) {
  Vec<std::string> out;
  out.reserve(tokens.size());
  for (uint32_t i : tokens) {
    String text;
    append_token_text(tree, i, text);
    out.push_back(to_std(text));
  }
  return out;
}

Vec<std::string> token_texts(std::string_view text) {
  Source src(text);
  return token_texts(src.tree, token_range(0, src.size()));
}

::testing::AssertionResult same_tokens(const Tree& tree, const Vec<uint32_t>& tokens,
                                       std::string_view expected) {
  // The expected text is lexed too, so its whitespace and line breaks do not matter. Only token
  // texts are compared, not spans.
  Source want(expected);
  Vec<std::string> a = token_texts(tree, tokens);
  Vec<std::string> b = token_texts(want.tree, token_range(0, want.size()));
  if (a == b) return ::testing::AssertionSuccess();
  // Ends at the first difference, or at the shorter length when one list is a prefix of the other:
  // `a b` against `a b c` gives 2, with `<end>` shown for the first.
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return ::testing::AssertionFailure()
         << "tokens differ at " << i << " (`" << (i < a.size() ? a[i] : "<end>") << "` vs `"
         << (i < b.size() ? b[i] : "<end>") << "`)\n  actual: " << render(tree, tokens)
         << "\nexpected: " << want.render();
}

std::string dump_tokens(const Tree& tree, const SourceMap& map, const Vec<uint32_t>& tokens) {
  // Indexed by the numeric value of TokKind, so the names must stay in the enumerators' order and
  // cover each of them.
  static constexpr const char* kKinds[] = {"Ident", "Punct", "Literal", "Open", "Close"};
  std::string out;
  for (uint32_t i : tokens) {
    const Token& t = tree.tokens[i];
    out += std::to_string(i) + ": " + kKinds[static_cast<int>(t.kind)] + " `";
    if (t.kind == TokKind::Open) {
      out += delim_open_text(t.delim);
    } else if (t.kind == TokKind::Close) {
      out += delim_close_text(t.delim);
    } else {
      out += tree.text_of(i);
    }
    out += "`";
    if (t.kind == TokKind::Punct && t.spacing == Spacing::Joint) out += " joint";
    if (t.raw) out += " raw";
    out += " " + map.describe(t.span);
    if (t.kind == TokKind::Open || t.kind == TokKind::Close) {
      // The match is a token index, in the same numbering as the one that starts the line.
      out += " delim " + map.describe(t.delim_span) + " match " + std::to_string(t.match);
    }
    out += "\n";
  }
  return out;
}

}  // namespace tamblet::testing
