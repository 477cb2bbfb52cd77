/*
 * Plays the host's part around the C entry point in one process. Both token trees go through the
 * builder, the arguments first and then the item, and tamblet_expand turns the resulting streams
 * into output records. OutputReader walks those records and calls Rebuild for each step, which
 * appends tokens to the output tree and lists their indices in order. Groups and runs are
 * remembered as index ranges of that tree, so a repeat is a copy of tokens already built. A
 * refusal at any stage ends up as text in the outcome's problem.
 */
#include "fuzz/host_model.h"

#include <string_view>

#include "bridge/output_reader.h"
#include "text/lexer.h"
#include "text/source_map.h"
#include "text/std_text.h"
#include "text/unicode.h"
#include "tamblet_abi.h"

namespace tamblet::fuzz {
namespace {

// The tokens of `tree` through the builder, as the host sends the compiler's.
void add_stream(tb_builder* b, const Tree& tree) {
  // Tokens are sent in index order: Rebuild::reuse later takes a record's origin as an index into
  // this same item tree.
  for (uint32_t i = 0; i < tree.tokens.size(); ++i) {
    const Token& t = tree.tok(i);
    std::string_view text = std_view(tree.text_of(i));
    switch (t.kind) {
      case TokKind::Ident: {
        // The host writes the identifier as the compiler displays it.
        std::string shown = t.raw ? "r#" : "";
        shown += text;
        // The text goes in a call of its own, ahead of the call that makes the token and takes no
        // text itself.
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
        char32_t c = text.empty() ? U'?' : decode_utf8(text, 0, len);
        tamblet_builder_punct(b, static_cast<uint32_t>(c),
                              t.spacing == Spacing::Joint ? TB_JOINT : TB_ALONE);
        break;
      }
      case TokKind::Open:
        // The delimiter crosses as its plain number, and Rebuild::open casts the record's number
        // back the same way.
        tamblet_builder_open(b, static_cast<uint8_t>(t.delim));
        break;
      case TokKind::Close:
        tamblet_builder_close(b);
        break;
    }
  }
}

bool is_ascii_ident(std::string_view s) {
  auto alpha = [](char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (s.empty() || !alpha(s[0])) return false;
  for (char c : s.substr(1)) {
    // Digits count only after the first character: `a1` passes, `1a` does not.
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

bool is_ascii(std::string_view s) {
  for (char c : s) {
    // Plain char may be signed, so without the cast a byte such as 0xC3 could compare as negative
    // and pass for ASCII.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The compiler's own rule for a non-ASCII identifier.
bool is_unicode_ident(std::string_view s) {
  size_t i = 0;
  bool first = true;
  while (i < s.size()) {
    size_t len = 0;
    char32_t c = decode_utf8(s, i, len);
    // A length of zero means nothing was decoded; going on would leave `i` where it is and loop
    // forever.
    if (len == 0) return false;
    if (first ? !(c == U'_' || is_xid_start(c)) : !is_xid_continue(c)) return false;
    first = false;
    i += len;
  }
  // Still true only if the loop never ran, so an empty name is refused.
  return !first;
}

// What `make_ident` of the host accepts.
bool host_accepts_ident(std::string_view name, bool raw) {
  if (is_ascii_ident(name)) {
    // These names are fine as they are but have no raw form: `self` passes, `r#self` does not.
    return !raw || !(name == "_" || name == "self" || name == "super" || name == "crate" || name == "Self");
  }
  // An ASCII name that failed the test above, such as `1a`, is refused here without a look at the
  // Unicode rules.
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
  // `1 2` fails on the count; comparing with the whole text refuses a literal with anything else
  // around it.
  return tree.tokens.size() == 1 && tree.tok(0).kind == TokKind::Literal && tree.text_of(0) == text;
}

// The host's side of each record, on the tree of the output: the bridge's
// reader (bridge/output_reader.h) checks the records as the host does, this
// builds the tokens and checks each new token as the host's constructors do.
class Rebuild final : public OutputVisitor {
 public:
  Rebuild(const Tree& item, Tree& tree, Vec<uint32_t>& tokens) : item_(item), tree_(tree), tokens_(tokens) {}

  const char* token(const tb_record& r, Str text, bool first) override {
    std::string_view t = std_view(text);
    if (first) {
      // The message is kept in a member because the caller gets a bare pointer into it, which must
      // outlive this call.
      why_ = check_token(r, t);
      if (!why_.empty()) return why_.c_str();
    }
    tokens_.push_back(new_token(r, t));
    return nullptr;
  }

  const char* open(uint32_t index, const tb_record& r) override {
    const uint32_t o = tree_.new_open(static_cast<Delim>(r.delim), SpanId::call_site());
    open_.push_back(o);
    tokens_.push_back(o);
    // Indexed by record, not by group: an OPEN at record 5 makes room for six entries, and those
    // of other records stay at kNoOrigin.
    if (groups_.size() <= index) groups_.resize(index + 1, {kNoOrigin, kNoOrigin});
    groups_[index].first = o;
    return nullptr;
  }

  const char* close(uint32_t open_index) override {
    const uint32_t o = open_.back();
    open_.pop_back();
    const uint32_t c = tree_.new_close(tree_.tok(o).delim, SpanId::call_site(), o);
    tokens_.push_back(c);
    groups_[open_index].second = c;
    return nullptr;
  }

  const char* repeat(uint32_t open_index) override {
    // `second` is the Close token itself, hence the + 1: a group on tokens 3 to 7 is copied as [3,
    // 8). Its close must have been seen before.
    copy_tree(tree_, groups_[open_index].first, groups_[open_index].second + 1);
    return nullptr;
  }

  const char* reuse(uint32_t origin) override {
    if (origin >= item_.tokens.size()) return "reuse of a token that does not exist";
    copy_tree(item_, origin, item_.tree_end(origin));
    return nullptr;
  }

  const char* run_begin(uint32_t) override {
    run_starts_.push_back(static_cast<uint32_t>(tree_.tokens.size()));
    return nullptr;
  }

  const char* run_end(uint32_t slot) override {
    if (slot >= runs_.size()) runs_.resize(slot + 1, {kNoOrigin, kNoOrigin});
    // Runs may nest, and the inner one ends first, so the last start belongs to it. With starts at
    // 10 and 12, an end at 15 stores [12, 15), and a later end at 20 stores [10, 20).
    runs_[slot] = {run_starts_.back(), static_cast<uint32_t>(tree_.tokens.size())};
    run_starts_.pop_back();
    return nullptr;
  }

  const char* run_repeat(uint32_t slot) override {
    copy_tree(tree_, runs_[slot].first, runs_[slot].second);
    return nullptr;
  }

 private:
  static std::string check_token(const tb_record& r, std::string_view text) {
    switch (r.kind) {
      case TB_IDENT:
        if (!host_accepts_ident(text, r.raw != 0)) return "`" + std::string(text) + "` is not a valid identifier";
        return "";
      case TB_PUNCT:
        if (!host_accepts_punct(text)) return "`" + std::string(text) + "` is not a punctuation character";
        // new_token reads every value but TB_JOINT as Alone, so a bad one would go unnoticed if it
        // were not caught here.
        if (r.spacing > TB_JOINT) return "bad spacing";
        return "";
      default:
        // A string value is the bare contents, not source text, so it is not lexed;
        // new_string_literal makes the literal from it.
        if (r.raw == TB_LITERAL_STRING_VALUE || host_accepts_literal_source(text)) return "";
        return "`" + std::string(text) + "` is not a literal";
    }
  }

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
  // repeated group or run), balanced, appended to the output.
  void copy_tree(const Tree& from, uint32_t begin, uint32_t end) {
    // Copies of the Opens not yet closed. A source token's `match` is an index into `from`, while
    // new_close needs the index of the copied Open in the output.
    Vec<uint32_t> open;
    for (uint32_t k = begin; k < end; ++k) {
      const Token t = from.tok(k);  // a copy: `from` may be the tree that grows
      // Copied for the same reason as the token: adding to the tree may move the text it views.
      // `end` was fixed by the caller, so a copy within one tree never reaches its own output.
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
          copy = tree_.new_close(t.delim, t.span, open.back());
          open.pop_back();
          break;
      }
      tokens_.push_back(copy);
    }
  }

  const Tree& item_;
  Tree& tree_;
  Vec<uint32_t>& tokens_;
  std::string why_;
  Vec<uint32_t> open_;  // the output's open groups
  // A group's tokens [first, second] by its OPEN record; a run's [first,
  // second) by its slot.
  Vec<std::pair<uint32_t, uint32_t>> groups_, runs_;
  Vec<uint32_t> run_starts_;
};

// Rebuilds `result` into `out` as the host would; false with `problem` set
// where the host would refuse it.
bool rebuild(const tb_output& result, const tb_stream& args, const tb_stream& item_stream, const Tree& item,
             Tree& out, Vec<uint32_t>& tokens, std::string& problem) {
  // The host checks the output's text as a whole before any token.
  if (result.text_len > 0 && result.text != nullptr &&
      find_invalid_utf8(std::string_view(result.text, result.text_len)) != std::string_view::npos) {
    problem = "token text is not UTF-8 in the output";
    return false;
  }
  Rebuild rebuild(item, out, tokens);
  OutputProblem found;
  if (OutputReader(result, args, item_stream).read(rebuild, found)) return true;
  problem = found.what;
  // kNoIndex marks a problem that belongs to no single record.
  if (found.record != kNoIndex) problem += " (record " + std::to_string(found.record) + ")";
  return false;
}

}  // namespace

HostOutcome invoke_through_host(const Tree& args, const Tree& item, Tree& out) {
  HostOutcome outcome;
  tb_builder* b = tamblet_builder_new();
  if (b == nullptr) {
    outcome.problem = "the builder could not be made";
    return outcome;
  }
  add_stream(b, args);
  tamblet_builder_next_stream(b);
  add_stream(b, item);
  tb_stream args_stream{}, item_stream{};
  if (tamblet_builder_streams(b, &args_stream, &item_stream) != 0) {
    outcome.problem = "the builder refused the input";
    tamblet_builder_free(b);
    return outcome;
  }
  tb_output result{};
  if (tamblet_expand(&args_stream, &item_stream, &result) != 0) {
    outcome.problem = "the entry point produced no output";
  } else {
    outcome.delivered = rebuild(result, args_stream, item_stream, item, out, outcome.tokens, outcome.problem);
  }
  // Freed only now, as the rebuild reads the result and both streams. This also runs after a
  // failed call, on the result zeroed above.
  tamblet_free_output(&result);
  tamblet_builder_free(b);
  return outcome;
}

}  // namespace tamblet::fuzz
