/*
 * Moves a cursor over a range of a shared token tree and appends what it passes to syntax nodes in
 * source order. Peeks leave the cursor where it is and count ahead in token trees, so a whole
 * group is one step. open_group returns a second cursor for the contents and moves the outer one
 * past the group; close_group must follow, to append the closing delimiter and note unread tokens.
 * Cursors made this way share one ParseShared, which holds that note and the nesting counters
 * raised and lowered by DepthGuard. Failures come from error_here for a single expectation or from
 * Lookahead after several misses.
 */
#include "syntax/parser.h"


#include "syntax/keywords.h"
#include "syntax/stable_sort.h"
#include "syntax/string.h"

namespace tamblet {

String unread_in_group_message(Delim d) {
  switch (d) {
    case Delim::Paren: return "unexpected token, expected `)`";
    case Delim::Brace: return "unexpected token, expected `}`";
    case Delim::Bracket: return "unexpected token, expected `]`";
    case Delim::None: return "unexpected token";
  }
  // Reached only by a value outside the enumerators, since the cases above return for each one.
  return "unexpected token";
}

// Looks through invisible groups for the first token that is really there, and gives kNoOrigin if
// they hold nothing. With an empty invisible group at 5 and 6 and a name at 7, the answer is 7. A
// Close met here belongs to a group entered earlier, provided the range is balanced.
uint32_t first_leftover_token(const Tree& tree, uint32_t begin, uint32_t end) {
  uint32_t i = begin;
  while (i < end) {
    const Token& t = tree.tok(i);
    if (t.kind == TokKind::Open && t.delim == Delim::None) {
      if (t.match == i + 1) {  // empty invisible group: passed over
        i = t.match + 1;
        continue;
      }
      ++i;  // searched from its start
      continue;
    }
    if (t.kind == TokKind::Close) {  // end of an invisible group we looked into
      ++i;
      continue;
    }
    return i;
  }
  return kNoOrigin;
}

// ---- Lookahead ----

Lookahead::Lookahead(const Parser& p) : p_(p) {}

// A miss is remembered for error(), so the order of the questions is the order of the words in the
// message.
bool Lookahead::keyword(Str kw) {
  if (p_.peek_keyword(kw)) return true;
  expected_.push_back({kw, true});
  return false;
}

bool Lookahead::punct(Str seq) {
  if (p_.peek_puncts(seq)) return true;
  expected_.push_back({seq, true});
  return false;
}

// The display text is printed as given, so callers put in their own backquotes, as
// parse_macro_call does.
bool Lookahead::ask(bool hit, Str display) {
  if (!hit) expected_.push_back({display, false});
  return hit;
}

Failure Lookahead::error() const {
  if (expected_.empty()) {
    if (p_.at_end()) return failure(Error::at(p_.scope(), "unexpected end of input"));
    return failure(Error::at(p_.error_span(p_.peek_index()), "unexpected token"));
  }
  // Two misses read "expected `const` or `mut`"; three read "expected one of: `(`, `[`, `{`".
  String text = expected_.size() <= 2 ? "expected " : "expected one of: ";
  for (size_t i = 0; i < expected_.size(); ++i) {
    if (i > 0) text += expected_.size() == 2 ? " or " : ", ";
    const Miss& m = expected_[i];
    if (m.quoted) text += '`';
    text += m.text;
    if (m.quoted) text += '`';
  }
  return p_.error_here(text);
}

// ---- Parser cursor ----

Parser::Parser(ParseShared& shared, uint32_t begin, uint32_t end, SpanId scope)
    : shared_(&shared), pos_(begin), end_(end), scope_(scope) {}

// Steps over n whole trees from the cursor, a group counting as one, and gives kNoOrigin when that
// reaches the end of this cursor's range.
uint32_t Parser::far_index(int n) const {
  const Tree& t = tree();
  t.work += static_cast<uint64_t>(n) + 1;
  uint32_t i = pos_;
  for (int k = 0; k < n && i < end_; ++k) i = t.tree_end(i);
  return i < end_ ? i : kNoOrigin;
}

bool Parser::peek_keyword(Str kw) const { return is_keyword(next_tok(), kw); }
bool Parser::peek_keyword(Str kw, int n) const { return is_keyword(peek_tok(n), kw); }
bool Parser::peek_punct(char c) const { return is_punct(next_tok(), c); }
bool Parser::peek_punct(char c, int n) const { return is_punct(peek_tok(n), c); }
bool Parser::peek_group(Delim d) const { return is_group(next_tok(), d); }
bool Parser::peek_group(Delim d, int n) const { return is_group(peek_tok(n), d); }

bool Parser::peek_puncts(Str seq) const {
  // Most asks fail at the first character, checked before the loop.
  if (seq.empty()) return true;
  return is_punct(next_tok(), seq[0]) && peek_puncts_from(seq);
}

bool Parser::peek_block(int n) const { return peek_group(Delim::Brace, n) || peek_block_fragment(n); }

void Parser::add_node(NodeId owner, NodeId child) {
  tree().node(owner).children.push_back(Child::node(child));
}

// Keywords and `_` are Ident tokens too, so a caller that wants a real name has to rule them out
// itself.
bool Parser::peek_ident(int n) const {
  const Token* t = peek_tok(n);
  return t && t->kind == TokKind::Ident;
}

bool Parser::peek_puncts_from(Str seq) const {
  uint32_t i = pos_;
  tree().work += seq.size();
  for (size_t k = 0; k < seq.size(); ++k, ++i) {
    if (i >= end_) return false;
    const Token& t = tree().tok(i);
    if (t.kind != TokKind::Punct || !char_is(t, seq[k])) return false;
    // Characters inside the sequence must touch, so `: :` is not `::`. The spacing of the last one
    // is not looked at, so `<` also matches the start of `<=`, and callers that care must test for
    // the longer sequence.
    if (k + 1 < seq.size() && t.spacing != Spacing::Joint) return false;
  }
  return true;
}

bool Parser::peek_single_colon(int n) const {
  if (!peek_punct(':', n)) return false;
  return !(peek_tok(n)->spacing == Spacing::Joint && peek_punct(':', n + 1));
}

bool Parser::peek_literal(int n) const {
  const Token* t = peek_tok(n);
  return t && t->kind == TokKind::Literal;
}

// The result is the number of token trees the lifetime takes up, or 0 for none, so it also serves
// as the offset of whatever follows: parse_generic_arg uses it to look for a `+`.
int Parser::lifetime_width(int n) const {
  uint32_t i = peek_index(n);
  if (i == kNoOrigin) return 0;
  // `'` Joint and an identifier, the two tokens from `i` up to `end`.
  auto written_at = [&](uint32_t at, uint32_t end) {
    if (at + 1 >= end) return false;
    const Token& a = tree().tok(at);
    const Token& b = tree().tok(at + 1);
    return a.kind == TokKind::Punct && a.spacing == Spacing::Joint && char_is(a, '\'') &&
           b.kind == TokKind::Ident;
  };
  if (written_at(i, end_)) return 2;
  // A `$l:lifetime` fragment: an invisible group holding just the lifetime.
  const Token& t = tree().tok(i);
  // With the group opening at 10, the quote is 11, the name 12 and the close 13, hence i + 3.
  // Anything more in the group moves the match and fails the test.
  if (t.kind == TokKind::Open && t.delim == Delim::None && t.match == i + 3 && written_at(i + 1, t.match)) {
    return 1;
  }
  return 0;
}

bool Parser::peek_block_fragment(int n) const {
  uint32_t i = peek_index(n);
  if (i == kNoOrigin || i + 1 >= end_) return false;
  const Token& group = tree().tok(i);
  const Token& brace = tree().tok(i + 1);
  // The last condition rules out tokens after the block: a brace closing at 9 needs the group to
  // close at 10.
  return group.kind == TokKind::Open && group.delim == Delim::None && brace.kind == TokKind::Open &&
         brace.delim == Delim::Brace && brace.match + 1 == group.match;
}

bool Parser::peek_puncts_at(int n, Str seq) const {
  uint32_t i = peek_index(n);
  if (i == kNoOrigin) return false;
  Parser at(*this);
  at.pos_ = i;
  return at.peek_puncts(seq);
}

// This cursor does not move. There must be a group n trees ahead, because the index is used
// without a check; classify_stmt tests for one first.
Parser Parser::peek_into_group(int n) const {
  uint32_t open = peek_index(n);
  const Token& t = tree().tok(open);
  Parser inner(*shared_, open + 1, t.match, tree().tok(t.match).delim_span);
  return inner;
}

// Advances one token without looking at the end, so callers peek first. On an opening delimiter it
// would step inside the group, where bump_tree steps over it.
uint32_t Parser::bump() {
  ++tree().work;
  return pos_++;
}

uint32_t Parser::bump_tree() {
  ++tree().work;
  uint32_t i = pos_;
  pos_ = tree().tree_end(pos_);
  if (pos_ > end_) pos_ = end_;
  return i;
}

void Parser::bump_into(NodeId owner) {
  uint32_t i = bump();
  tree().node(owner).children.push_back(Child::token(i));
}

void Parser::bump_tree_into(NodeId owner) {
  uint32_t i = bump_tree();
  // The group goes in as a single tree child, with no nodes built for its contents; macro
  // arguments are kept this way.
  tree().node(owner).children.push_back(Child::tree(i));
}

Status Parser::expect_keyword(NodeId owner, Str kw) {
  if (!peek_keyword(kw)) return error_here("expected `" + String(kw) + "`");
  bump_into(owner);
  return {};
}

Status Parser::expect_puncts(NodeId owner, Str seq) {
  if (!peek_puncts(seq)) return error_here("expected `" + String(seq) + "`");
  // Each character is its own token, so `...` adds three children.
  for (size_t k = 0; k < seq.size(); ++k) bump_into(owner);
  return {};
}

Status Parser::expect_ident(NodeId owner, bool path_keywords) {
  if (!peek_ident()) return error_here("expected identifier");
  const Token& t = tree().tok(pos_);
  const Str text = tree().text_of(pos_);
  // A keyword cannot name anything. The compiler's parser says so at this
  // token, and still hands the item over: one error is enough. It reads a
  // reserved word on as the name; keyword_names does the same, and makes the
  // name the raw `r#let` (same name, same span), which reads back as a name
  // wherever the rewrite puts it, so the compiler's error stays the only
  // one. `self`, `Self`, `super` and `crate` cannot be raw.
  const bool reserved = !t.raw && is_reserved_word(text);
  const bool path_keyword = !t.raw && !path_keywords && is_path_segment_keyword(text);
  // With keyword_names set, a reserved word passes this test, but a path keyword still fails
  // unless the caller allowed it.
  if ((reserved && !shared_->keyword_names) || path_keyword) {
    Failure f = error_here("expected identifier, found keyword `" + String(text) + "`");
    f.err->compiler_reports_it = true;
    return f;
  }
  if (reserved) {
    // The raw flag is set on a copy, and the copy's index goes into the node. The source token
    // stays as written, while bump still moves the cursor past it.
    const uint32_t raw = tree().copy_token(bump());
    tree().tokens[raw].raw = true;
    tree().node(owner).children.push_back(Child::token(raw));
    return {};
  }
  bump_into(owner);
  return {};
}

Result<Parser> Parser::open_group(NodeId owner, Delim d) {
  if (!peek_group(d)) {
    String want = d == Delim::None ? "invisible group" : String(delim_open_text(d));
    return error_here("expected `" + want + "`");
  }
  uint32_t open = pos_;
  const Token& t = tree().tok(open);
  Parser inner(*shared_, open + 1, t.match, t.delim_span);
  // Errors at the end of a group's contents point at its closing delimiter.
  inner.scope_ = tree().tok(t.match).delim_span;
  tree().node(owner).children.push_back(Child::token(open));
  // The outer cursor is past the closing delimiter before the contents are read, so its position
  // does not depend on how far inner gets.
  pos_ = t.match + 1;
  return inner;
}

void Parser::close_group(NodeId owner, const Parser& inner) {
  // For a cursor from open_group, the end of its range is the index of the closing delimiter.
  uint32_t close = inner.end_;
  // Unread tokens do not fail the call. Only the first case is recorded, and later ones leave that
  // record alone.
  if (!inner.at_end() && !shared_->has_unread) {
    shared_->has_unread = true;
    shared_->unread_token = inner.pos_;
    shared_->unread_delim = tree().tok(close).delim;
  }
  tree().node(owner).children.push_back(Child::token(close));
}

SpanId Parser::error_span(uint32_t token) const {
  const Token& t = tree().tok(token);
  return t.kind == TokKind::Open ? t.delim_span : t.span;
}

Failure Parser::error_here(Str message) const {
  // There is no token to point at here, so the span is scope_, which for the contents of a group
  // is its closing delimiter.
  if (at_end()) return failure(Error::at(scope_, "unexpected end of input, " + String(message)));
  return failure(Error::at(error_span(pos_), String(message)));
}

Failure Parser::error_at(uint32_t token, Str message) const {
  return failure(Error::at(error_span(token), String(message)));
}

// Deep input recurses through frames that each hold a guard.
static_assert(sizeof(Parser::DepthGuard) <= 2 * sizeof(void*));

// The counters go up even when the limit is passed, and the destructor always lowers them, so they
// balance on failure too. Callers must test ok() before recursing.
Parser::DepthGuard::DepthGuard(const Parser& p, Nest what)
    : p_(p), ok_(++p.shared_->depth <= kMaxNestingDepth), what_(what) {
  ++p.shared_->open[static_cast<int>(what)];
}
Parser::DepthGuard::~DepthGuard() {
  --p_.shared_->depth;
  --p_.shared_->open[static_cast<int>(what_)];
}
Failure Parser::DepthGuard::error() const { return p_.nesting_error(); }

// Has to run while the guards are alive, since it reads their counts; returning guard.error() does
// so, as the result is built before the guard is destroyed.
Failure Parser::nesting_error() const {
  struct Name {
    Str one, many;
  };
  // Indexed by the value of Nest, so the rows must keep the order of that enum.
  static constexpr Name kNames[kNestKinds] = {
      {"expression", "expressions"},
      {"block", "blocks"},
      {"type", "types"},
      {"generic argument", "generic arguments"},
      {"pattern", "patterns"},
      {"item", "items"},
      {"`for<...>` binder", "`for<...>` binders"},
      {"`use` group", "`use` groups"},
  };
  // The most numerous first: the construct the user nested, then what it sits in.
  int order[kNestKinds] = {};
  for (int k = 0; k < kNestKinds; ++k) order[k] = k;
  const auto& open = shared_->open;
  // Ties keep the order of the table: 3 expressions, 3 blocks and 120 types print as "120 types, 3
  // expressions, 3 blocks".
  stable_sort(order, kNestKinds, [&](int a, int b) { return open[a] > open[b]; });
  String counts;
  for (int k : order) {
    if (open[k] <= 0) continue;
    if (!counts.empty()) counts += ", ";
    counts += decimal(open[k]) + " " + String(open[k] == 1 ? kNames[k].one : kNames[k].many);
  }
  return error_here("nesting too deep: more than " + decimal(kMaxNestingDepth) +
                    " levels of syntax open here (" + counts + ")");
}

}  // namespace tamblet
