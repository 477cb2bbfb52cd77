/*
 * Sends two token trees through the C entry point and turns the records that come back into tokens
 * of a third tree, stopping at the first record that breaks a rule. While add_stream feeds the
 * builder, it notes in Input what each token number stands for, and Rebuild later judges span
 * handles and reused tokens against those notes. Both streams must therefore be fed in order,
 * arguments first, before the expansion runs. The small predicates on text decide whether a token
 * could be built at all.
 */
#include "fuzz/host_model.h"

#include <string_view>

#include "text/lexer.h"
#include "text/source_map.h"
#include "text/std_text.h"
#include "text/unicode.h"
#include "tamblet_abi.h"

namespace tamblet::fuzz {
namespace {

// What the host holds for each input token, numbered as the builder numbers
// them across both streams: a token, a whole group (for its opening
// delimiter), or nothing (for a closing delimiter).
enum class Object : uint8_t { None, Token, Group };

// The argument tokens come first in objects, then the item's, so args_len is also the number of
// the item's first token.
struct Input {
  Vec<Object> objects;
  size_t args_len = 0;
};

// Pushes exactly one object per token, closing delimiters included, so that a position in objects
// equals the token's number. Skipping one would shift every later handle.
void add_stream(tb_builder* b, const Tree& tree, Input& input) {
  for (uint32_t i = 0; i < tree.tokens.size(); ++i) {
    const Token& t = tree.tok(i);
    std::string_view text = std_view(tree.text_of(i));
    Object object = Object::Token;
    switch (t.kind) {
      case TokKind::Ident: {
        // The host writes the identifier as the compiler displays it.
        std::string shown = t.raw ? "r#" : "";
        shown += text;
        tamblet_builder_text(b, shown.data(), shown.size());
        tamblet_builder_ident(b);
        break;
      }
      case TokKind::Literal:
        tamblet_builder_text(b, text.data(), text.size());
        tamblet_builder_literal(b);
        break;
      case TokKind::Punct: {
        size_t len = 0;
        // An empty text is sent as a question mark, so there is always a character to pass on.
        char32_t c = text.empty() ? U'?' : decode_utf8(text, 0, len);
        tamblet_builder_punct(b, static_cast<uint32_t>(c),
                              t.spacing == Spacing::Joint ? TB_JOINT : TB_ALONE);
        break;
      }
      case TokKind::Open:
        tamblet_builder_open(b, static_cast<uint8_t>(t.delim));
        object = Object::Group;
        break;
      case TokKind::Close:
        tamblet_builder_close(b);
        object = Object::None;
        break;
    }
    input.objects.push_back(object);
  }
}

bool is_ascii_ident(std::string_view s) {
  auto alpha = [](char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (s.empty() || !alpha(s[0])) return false;
  for (char c : s.substr(1)) {
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

bool is_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The compiler's own rule for a non-ASCII identifier.
bool is_unicode_ident(std::string_view s) {
  // Only the first character must be an underscore or a start character; the later ones need only
  // be continue characters.
  size_t i = 0;
  bool first = true;
  while (i < s.size()) {
    size_t len = 0;
    char32_t c = decode_utf8(s, i, len);
    // A zero length means nothing was decoded, and without this return the loop would never
    // advance.
    if (len == 0) return false;
    if (first ? !(c == U'_' || is_xid_start(c)) : !is_xid_continue(c)) return false;
    first = false;
    i += len;
  }
  // Still true only if no character was read, so the empty string is refused.
  return !first;
}

// What `make_ident` of the host accepts.
bool host_accepts_ident(std::string_view name, bool raw) {
  if (is_ascii_ident(name)) {
    // The five listed names are accepted plain but refused raw: `self` passes, `r#self` does not.
    return !raw || !(name == "_" || name == "self" || name == "super" || name == "crate" || name == "Self");
  }
  // ASCII text that gets here has already failed the ASCII rule, as `1a` does, so it is refused
  // without trying the Unicode one.
  return !is_ascii(name) && is_unicode_ident(name);
}

bool host_accepts_punct(std::string_view text) {
  static constexpr std::string_view kChars = "=<>!~+-*/%^&|@.,;:#$?'";
  return text.size() == 1 && kChars.find(text[0]) != std::string_view::npos;
}

// `text.parse::<Literal>()`: exactly one literal token.
bool host_accepts_literal_source(std::string_view text) {
  Tree tree;
  SourceMap map;
  if (!lex(text, tree, map).ok()) return false;
  // Comparing the token's text with the whole input refuses anything around the literal, such as a
  // leading space, which a token count of one would let through.
  return tree.tokens.size() == 1 && tree.tok(0).kind == TokKind::Literal && tree.text_of(0) == text;
}

// Every field a token shape stands for.
struct Shape {
  uint8_t kind, raw, spacing;
  uint32_t span;
  std::string text;
  bool operator==(const Shape&) const = default;
};

// Replays the records in order against a stack of open groups and runs. It keeps references to all
// it is given, so those must outlive it, and shapes_ is not cleared between runs, so each output
// needs its own object.
class Rebuild {
 public:
  Rebuild(const tb_output& out, const Input& input, const Tree& item, Tree& tree)
      : out_(out), input_(input), item_(item), tree_(tree) {}

  // Appends the output to the tree; false with `problem` set when the host
  // would refuse it.
  bool run(Vec<uint32_t>& tokens, std::string& problem) {
    if ((out_.count > 0 && out_.records == nullptr) || (out_.text_len > 0 && out_.text == nullptr) ||
        (out_.derivation_count > 0 && out_.derivations == nullptr)) {
      return fail(problem, "output buffer missing");
    }
    // Derivation i may name only derivations below i: the first can name none, the third only 0
    // and 1. This rules out cycles.
    for (uint32_t i = 0; i < out_.derivation_count; ++i) {
      if (!span_ok(out_.derivations[i].location, i) || !span_ok(out_.derivations[i].resolution, i)) {
        return fail(problem, "derivation " + std::to_string(i) + " refers to a span it cannot know");
      }
    }
    // Each open group: its OPEN record and its first output token.
    Vec<std::pair<uint32_t, uint32_t>> open;
    // A finished group's tokens [first, last], by its OPEN record, for REPEAT.
    Vec<std::pair<uint32_t, uint32_t>> groups(out_.count, {kNoOrigin, kNoOrigin});
    // A finished run's tokens [first, end), by run slot, for RUN_REPEAT.
    Vec<std::pair<uint32_t, uint32_t>> runs;
    // A stream boundary after a joint punctuation could join it differently.
    auto joint_before = [&] {
      return !tokens.empty() && tree_.tok(tokens.back()).kind == TokKind::Punct &&
             tree_.tok(tokens.back()).spacing == Spacing::Joint;
    };
    for (uint32_t k = 0; k < out_.count; ++k) {
      const tb_record& r = out_.records[k];
      const std::string at = " (record " + std::to_string(k) + ")";
      switch (r.kind) {
        case TB_IDENT:
        case TB_PUNCT:
        case TB_LITERAL: {
          if (!span_ok(r.span, out_.derivation_count)) return fail(problem, "bad span handle" + at);
          // The sum is taken in 64 bits because in 32 bits an offset of 4294967295 plus a length
          // of 2 would wrap to 1 and pass.
          if (uint64_t{r.text_off} + r.text_len > out_.text_len) return fail(problem, "token text out of range" + at);
          std::string_view text(out_.text + r.text_off, r.text_len);
          if (find_invalid_utf8(text) != std::string_view::npos) return fail(problem, "token text is not UTF-8" + at);
          Shape shape{r.kind, r.raw, r.kind == TB_PUNCT ? r.spacing : uint8_t{0}, r.span, std::string(text)};
          // Shapes are numbered in order of first use. With two known, aux 0 or 1 must match the
          // stored shape in every field, 2 introduces a new one, and 3 is refused.
          if (r.aux > shapes_.size()) return fail(problem, "token shape out of order" + at);
          if (r.aux < shapes_.size()) {
            if (!(shapes_[r.aux] == shape)) return fail(problem, "one token shape for two different tokens" + at);
          } else {
            // Checked only on first use: everything check_token looks at is part of the shape, so
            // an equal shape has already passed.
            std::string why = check_token(r, text);
            if (!why.empty()) return fail(problem, why + at);
            shapes_.push_back(shape);
          }
          tokens.push_back(new_token(r, text));
          break;
        }
        case TB_OPEN: {
          if (r.delim > TB_NONE) return fail(problem, "bad delimiter" + at);
          if (!span_ok(r.span, out_.derivation_count)) return fail(problem, "bad span handle" + at);
          uint32_t o = tree_.new_open(static_cast<Delim>(r.delim), SpanId::call_site());
          open.push_back({k, o});
          tokens.push_back(o);
          break;
        }
        case TB_CLOSE: {
          // Looking at the kind of the innermost entry keeps groups and runs properly nested:
          // OPEN, RUN, CLOSE is refused because the run is still open.
          if (open.empty() || out_.records[open.back().first].kind != TB_OPEN) {
            return fail(problem, "closing delimiter without an opening one" + at);
          }
          const auto [record, o] = open.back();
          open.pop_back();
          uint32_t c = tree_.new_close(tree_.tok(o).delim, SpanId::call_site(), o);
          tokens.push_back(c);
          // Filled in only at the close, so a REPEAT inside its own group still finds kNoOrigin
          // and is refused.
          groups[record] = {o, c};
          break;
        }
        case TB_REPEAT: {
          if (r.aux >= out_.count) return fail(problem, "repeat of a group that does not exist" + at);
          const auto [first, last] = groups[r.aux];
          if (first == kNoOrigin) return fail(problem, "repeat of a group before it is complete" + at);
          copy_tree(tree_, first, last + 1, tokens);
          break;
        }
        case TB_RUN: {
          // Slots are bounded by the record count, which also limits how far the resize at the end
          // of a run can grow the list.
          if (r.text_off >= out_.count) return fail(problem, "run slot out of range" + at);
          if (joint_before()) return fail(problem, "run right after a joint punctuation" + at);
          // A run has no opening token, so the tree's current size is kept instead: the index its
          // first token will get. This relies on new tokens being appended at the end of the tree.
          open.push_back({k, static_cast<uint32_t>(tree_.tokens.size())});
          break;
        }
        case TB_RUN_END: {
          if (open.empty() || out_.records[open.back().first].kind != TB_RUN) {
            return fail(problem, "end of a run that was not begun" + at);
          }
          const auto [record, first] = open.back();
          open.pop_back();
          if (joint_before()) return fail(problem, "run ending in a joint punctuation" + at);
          const uint32_t slot = out_.records[record].text_off;
          // Slots skipped by the resize hold kNoOrigin, which RUN_REPEAT takes as not complete.
          // Ending slot 2 first leaves 0 and 1 in that state.
          if (slot >= runs.size()) runs.resize(slot + 1, {kNoOrigin, kNoOrigin});
          runs[slot] = {first, static_cast<uint32_t>(tree_.tokens.size())};
          break;
        }
        case TB_RUN_REPEAT: {
          if (r.text_off >= runs.size() || runs[r.text_off].first == kNoOrigin) {
            return fail(problem, "repeat of a run before it is complete" + at);
          }
          if (joint_before()) return fail(problem, "run right after a joint punctuation" + at);
          const auto [first, end] = runs[r.text_off];
          copy_tree(tree_, first, end, tokens);
          break;
        }
        case TB_REUSE: {
          // aux counts from the start of the item, objects from the start of the arguments: with 3
          // argument tokens, aux 2 is object 5. A closing delimiter is None there and cannot be
          // reused alone.
          size_t g = input_.args_len + r.aux;
          if (r.aux >= item_.tokens.size() || g >= input_.objects.size() || input_.objects[g] == Object::None) {
            return fail(problem, "reuse of a token that does not exist" + at);
          }
          copy_tree(item_, r.aux, item_.tree_end(r.aux), tokens);
          break;
        }
        default:
          return fail(problem, "bad token kind" + at);
      }
    }
    // Runs share this stack, so a run that was never ended is refused here too.
    if (!open.empty()) return fail(problem, "unclosed group in the output");
    return true;
  }

 private:
  static bool fail(std::string& problem, std::string why) {
    problem = std::move(why);
    return false;
  }

  // A span the host can resolve: call-site, mixed-site, one of the first
  // `derived` derivations, or a handle 3g + k of an input token g (k = 1, 2
  // only for a group's delimiters).
  bool span_ok(uint32_t h, uint32_t derived) const {
    if (h == TB_SPAN_CALL_SITE || h == TB_SPAN_MIXED_SITE) return true;
    if (h & TB_SPAN_DERIVED_BIT) return (h & ~TB_SPAN_DERIVED_BIT) < derived;
    // Handle 13 gives g = 4 and k = 1, valid only if token 4 opens a group; handle 12 is valid for
    // a plain token as well.
    size_t g = h / 3;
    if (g >= input_.objects.size()) return false;
    Object o = input_.objects[g];
    return h % 3 == 0 ? o != Object::None : o == Object::Group;
  }

  static std::string check_token(const tb_record& r, std::string_view text) {
    switch (r.kind) {
      case TB_IDENT:
        if (!host_accepts_ident(text, r.raw != 0)) return "`" + std::string(text) + "` is not a valid identifier";
        return "";
      case TB_PUNCT:
        if (!host_accepts_punct(text)) return "`" + std::string(text) + "` is not a punctuation character";
        if (r.spacing > TB_JOINT) return "bad spacing";
        return "";
      default:
        // A string value is not literal source, so it skips the lexing check and new_token builds
        // it through new_string_literal.
        if (r.raw == TB_LITERAL_STRING_VALUE || host_accepts_literal_source(text)) return "";
        return "`" + std::string(text) + "` is not a literal";
    }
  }

  // Call only for a record whose shape has passed check_token: text[0] relies on a punctuation
  // text being one byte long. The record's span handle is checked but not carried over; every
  // token gets the call-site span.
  uint32_t new_token(const tb_record& r, std::string_view text) {
    const SpanId span = SpanId::call_site();
    switch (r.kind) {
      case TB_IDENT:
        return tree_.new_ident(text, span, r.raw != 0);
      case TB_PUNCT:
        return tree_.new_punct(text[0], r.spacing == TB_JOINT ? Spacing::Joint : Spacing::Alone, span);
      default:
        return r.raw == TB_LITERAL_STRING_VALUE ? tree_.new_string_literal(text, span)
                                                : tree_.new_literal(text, span);
    }
  }

  // Tokens [begin, end) of `from` (the item's, or the output's own for a
  // repeated group), balanced, appended to the output.
  void copy_tree(const Tree& from, uint32_t begin, uint32_t end, Vec<uint32_t>& tokens) {
    Vec<uint32_t> open;
    for (uint32_t k = begin; k < end; ++k) {
      const Token t = from.tok(k);  // a copy: `from` may be the tree that grows
      // Copied as well, since adding tokens to the same tree may move the storage that the view
      // points into.
      const std::string text(from.text_of(k));
      uint32_t copy = 0;
      switch (t.kind) {
        case TokKind::Ident:
          copy = tree_.new_ident(text, t.span, t.raw);
          break;
        case TokKind::Punct:
          copy = tree_.new_punct(text[0], t.spacing, t.span);
          break;
        case TokKind::Literal:
          copy = tree_.new_literal(text, t.span);
          break;
        case TokKind::Open:
          copy = tree_.new_open(t.delim, t.span);
          open.push_back(copy);
          break;
        case TokKind::Close:
          // The closing token is paired with the copied opening one, not with the source's. An
          // unbalanced range would read an empty stack here.
          copy = tree_.new_close(t.delim, t.span, open.back());
          open.pop_back();
          break;
      }
      tokens.push_back(copy);
    }
  }

  const tb_output& out_;
  const Input& input_;
  const Tree& item_;
  Tree& tree_;
  Vec<Shape> shapes_;
};

}  // namespace

HostOutcome invoke_through_host(const Tree& args, const Tree& item, Tree& out) {
  HostOutcome outcome;
  tb_builder* b = tamblet_builder_new();
  if (b == nullptr) {
    outcome.problem = "the builder could not be made";
    return outcome;
  }
  Input input;
  add_stream(b, args, input);
  // Must be taken between the two streams, when objects holds the arguments alone.
  input.args_len = input.objects.size();
  tamblet_builder_next_stream(b);
  add_stream(b, item, input);
  tb_stream args_stream{}, item_stream{};
  if (tamblet_builder_streams(b, &args_stream, &item_stream) != 0) {
    outcome.problem = "the builder refused the input";
    tamblet_builder_free(b);
    return outcome;
  }
  // Starts zeroed because it is handed to tamblet_free_output even when the expansion fails.
  tb_output result{};
  if (tamblet_expand(&args_stream, &item_stream, &result) != 0) {
    outcome.problem = "the entry point produced no output";
  } else {
    Rebuild rebuild(result, input, item, out);
    // Runs before the output is freed, since records and texts are read in place. After a refusal,
    // tokens and the output tree keep what was built up to that record.
    outcome.delivered = rebuild.run(outcome.tokens, outcome.problem);
  }
  tamblet_free_output(&result);
  tamblet_builder_free(b);
  return outcome;
}

}  // namespace tamblet::fuzz
