/*
 * Mutates source text by lexing it into a pool of tokens, editing a sequence of indices into that
 * pool, and turning the sequence back into text. Loading comes first and also lexes the snippets
 * and delimiter pairs, so an edit can insert them by copying indices. Edits find whole token trees
 * through a table of group partners, computed afresh from the current sequence in each round. A
 * budget counted in tokens limits growth, and the final text is measured in bytes before it is
 * written out.
 */
#include "fuzz/token_mutator.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "syntax/vec.h"
#include "text/lexer.h"
#include "text/source_map.h"
#include "syntax/tree.h"
#include "tools/source_text.h"

namespace tamblet::fuzz {
namespace {

// Snippets worth inserting: what the rewriting looks for, renames or adds,
// and the places where items, signatures and bodies branch.
constexpr std::string_view kSnippets[] = {
    "async", "fn", "self", "Self", "mut", "&", "&mut", "&self", "&mut self", "self: Box<Self>",
    "'a", "'_", "'static", "'tamblet", "'life0", "__self", "__ret", "__arg0", "r#self", "r#async",
    "impl", "dyn", "trait", "for", "where", "unsafe", "extern \"C\"", "const", "static", "type",
    "pub", "pub(crate)", "default", "move", "await", ".await", "return", "?", "Box", "Send", "Sync",
    "?Sized", "impl Send", "dyn Sync", "impl Future<Output = ()>", "<T>", "<'a, T: 'a>", "T: Send",
    "->", "-> Self", "-> impl Trait", "::", "<", ">", ",", ";", ":", "=", "#", "!", "|", "+", "_",
    "..", "=>", "()", "{}", "[]", "(_, _)", "{ self }", "#[cfg(x)]", "#[doc = \"d\"]", "#![allow(x)]",
    "m!(self)", "macro_rules! m { () => {} }", "let", "if", "else", "match", "loop", "while",
    "0", "1u8", "\"s\"", "b'x'", "async fn f(&self);", "async fn f(self) -> u8 { self }",
    "fn g<'a>(&'a self, x: &'a u8) -> &'a u8 { x }", "type A = u8;", "const C: u8 = 0;",
    "async move {}", "|x| x", "Self::f(self)", "(self,)", "[self]", "Self { x }", "crate", "super",
};

constexpr size_t kDeepLevels[] = {8, 64, 300, 700, 701, 1000, 2001};

// seq_ is the text being edited; pool_ holds the tokens it points at, plus those of snippets,
// delimiters and a second input. The pool grows but its tokens are not edited, since one index may
// stand at several positions. load() must succeed before mutate(), splice() or text() is used.
class Mutator {
 public:
  explicit Mutator(unsigned seed) : rng_(seed) {}

  // Lexes the input as the sequence to mutate; false when it does not lex.
  bool load(std::string_view text) {
    if (!lex(text, pool_, map_).ok()) return false;
    // Sized before load_snippets() appends to the pool, so the sequence covers the input's tokens
    // and none of the snippets.
    seq_.resize(pool_.tokens.size());
    for (uint32_t i = 0; i < seq_.size(); ++i) seq_[i] = i;
    load_snippets();
    return true;
  }

  // Appends the token trees of another text to the pool; false when it does not lex.
  bool load_other(std::string_view text, Vec<uint32_t>& other) {
    // lex() appends, so the tokens of this text start at the old pool size. seq_ stays as it is;
    // the new indices go to `other` for splice().
    uint32_t begin = static_cast<uint32_t>(pool_.tokens.size());
    if (!lex(text, pool_, map_).ok()) return false;
    for (uint32_t i = begin; i < pool_.tokens.size(); ++i) other.push_back(i);
    return true;
  }

  // Runs one to four edits that share the budget. An edit may decline, for want of budget or of a
  // fitting token, so the sequence can come out unchanged.
  void mutate(size_t budget) {
    budget_ = budget;
    int rounds = 1 + static_cast<int>(pick(4));
    for (int r = 0; r < rounds; ++r) mutate_once();
  }

  // Inserts one token tree of `other` at a random place.
  void splice(const Vec<uint32_t>& other) {
    if (other.empty()) return;
    Vec<int64_t> partner = partners(other);
    size_t p = pick_tree_start(other, partner);
    size_t e = tree_end(other, partner, p);
    Vec<uint32_t> piece(other.begin() + static_cast<long>(p), other.begin() + static_cast<long>(e));
    insert_at(pick(seq_.size() + 1), piece);
  }

  std::string text() const { return to_source_text(pool_, seq_); }

 private:
  // The zero case is needed because n - 1 would wrap round to the largest size_t. The 0 returned
  // then is no valid index into an empty container.
  size_t pick(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  bool coin(unsigned percent) { return pick(100) < percent; }

  void load_snippets() {
    for (std::string_view s : kSnippets) {
      uint32_t begin = static_cast<uint32_t>(pool_.tokens.size());
      if (!lex(s, pool_, map_).ok()) continue;
      snippets_.push_back({begin, static_cast<uint32_t>(pool_.tokens.size())});
    }
    for (Delim d : {Delim::Paren, Delim::Brace, Delim::Bracket}) {
      uint32_t begin = static_cast<uint32_t>(pool_.tokens.size());
      std::string pair = std::string(delim_open_text(d)) + std::string(delim_close_text(d));
      if (lex(pair, pool_, map_).ok()) delims_.push_back({begin, begin + 1});
    }
  }

  // For every Open and Close of `s`, the position of its partner; -1 where
  // the groups do not balance and for every other token.
  static Vec<int64_t> partners(const Vec<uint32_t>& s, const Tree& pool) {
    // A Close pairs with the nearest Open still waiting, whatever the two delimiters are, so `( ]`
    // counts as a group. For `a ( b )` the result is -1, 3, -1, 1.
    Vec<int64_t> partner(s.size(), -1);
    Vec<size_t> open;
    for (size_t i = 0; i < s.size(); ++i) {
      TokKind k = pool.tok(s[i]).kind;
      if (k == TokKind::Open) {
        open.push_back(i);
      } else if (k == TokKind::Close && !open.empty()) {
        partner[i] = static_cast<int64_t>(open.back());
        partner[open.back()] = static_cast<int64_t>(i);
        open.pop_back();
      }
    }
    return partner;
  }
  Vec<int64_t> partners(const Vec<uint32_t>& s) const { return partners(s, pool_); }

  // One past the token tree starting at p: a whole group, or one token.
  size_t tree_end(const Vec<uint32_t>& s, const Vec<int64_t>& partner, size_t p) const {
    // An Open without a partner has -1 here and counts as a single token.
    if (pool_.tok(s[p]).kind == TokKind::Open && partner[p] > static_cast<int64_t>(p)) {
      return static_cast<size_t>(partner[p]) + 1;
    }
    return p + 1;
  }

  // A position where a token tree starts (not a closing delimiter).
  size_t pick_tree_start(const Vec<uint32_t>& s, const Vec<int64_t>& partner) {
    for (int tries = 0; tries < 8; ++tries) {
      size_t p = pick(s.size());
      // A Close with no partner is accepted as a one-token tree; a paired one is drawn again,
      // since taking it alone would break its group.
      if (pool_.tok(s[p]).kind != TokKind::Close || partner[p] < 0) return p;
    }
    return 0;
  }

  // Positions of the Open tokens of balanced groups.
  Vec<size_t> group_opens(const Vec<int64_t>& partner) const {
    Vec<size_t> opens;
    for (size_t i = 0; i < seq_.size(); ++i) {
      if (pool_.tok(seq_[i]).kind == TokKind::Open && partner[i] > static_cast<int64_t>(i)) opens.push_back(i);
    }
    return opens;
  }

  // Inserts the whole piece or nothing: with 12 tokens of budget and a piece of 5, two copies go
  // in and a third is refused with 2 left.
  void insert_at(size_t q, const Vec<uint32_t>& piece) {
    if (piece.size() > budget_) return;
    budget_ -= piece.size();
    seq_.insert(seq_.begin() + static_cast<long>(std::min(q, seq_.size())), piece.begin(), piece.end());
  }

  Vec<uint32_t> slice(size_t b, size_t e) const {
    return Vec<uint32_t>(seq_.begin() + static_cast<long>(b), seq_.begin() + static_cast<long>(e));
  }

  // Applies one edit out of sixteen equal draws. `partner`, p and e describe the sequence as it is
  // now, so an edit must finish using them before it moves tokens; the next round computes them
  // again.
  void mutate_once() {
    if (seq_.empty()) {
      insert_snippet();
      return;
    }
    Vec<int64_t> partner = partners(seq_);
    size_t p = pick_tree_start(seq_, partner);
    size_t e = tree_end(seq_, partner, p);
    switch (pick(16)) {
      case 0:  // delete a token tree
        seq_.erase(seq_.begin() + static_cast<long>(p), seq_.begin() + static_cast<long>(e));
        break;
      case 1:  // duplicate it somewhere
        insert_at(pick(seq_.size() + 1), slice(p, e));
        break;
      case 2: {  // repeat it in place
        Vec<uint32_t> piece = slice(p, e);
        // Four times in five 1 to 3 copies, otherwise 10 to 109; insert_at() turns down copies the
        // budget no longer covers.
        size_t times = coin(80) ? 1 + pick(3) : 10 + pick(100);
        for (size_t t = 0; t < times; ++t) insert_at(e, piece);
        break;
      }
      case 3:
        swap_trees(partner);
        break;
      case 4: {  // move it
        Vec<uint32_t> piece = slice(p, e);
        seq_.erase(seq_.begin() + static_cast<long>(p), seq_.begin() + static_cast<long>(e));
        // insert_at() charges the piece as if it were new, so its size is credited first; the move
        // then costs nothing and cannot be refused.
        budget_ += piece.size();
        insert_at(pick(seq_.size() + 1), piece);
        break;
      }
      case 5:
      case 6:
        insert_snippet();
        break;
      case 7:
        change_delimiters(partner);
        break;
      case 8:
        wrap(partner, p, 1);
        break;
      case 9:
        unwrap(partner);
        break;
      case 10:
        wrap(partner, p, kDeepLevels[pick(std::size(kDeepLevels))]);
        break;
      case 11:
        asyncify();
        break;
      case 12:
        replace_ident();
        break;
      case 13:
        flip_spacing();
        break;
      case 14:
        // 30% of one draw in sixteen is about 2% of rounds; the tests want some results that do
        // not lex, but more than three quarters that do.
        if (coin(30)) unbalance();
        break;
      default:  // a copy of one of the input's own tokens
        insert_at(pick(seq_.size() + 1), {seq_[pick(seq_.size())]});
        break;
    }
  }

  void insert_snippet() {
    const auto [b, e] = snippets_[pick(snippets_.size())];
    Vec<uint32_t> piece;
    for (uint32_t i = b; i < e; ++i) piece.push_back(i);
    insert_at(pick(seq_.size() + 1), piece);
  }

  void swap_trees(const Vec<int64_t>& partner) {
    size_t a = pick_tree_start(seq_, partner), b = pick_tree_start(seq_, partner);
    if (a > b) std::swap(a, b);
    size_t ae = tree_end(seq_, partner, a), be = tree_end(seq_, partner, b);
    // Also covers a == b, as a tree ends at least one past its start. For trees [2, 4) and [6, 7)
    // the result is [0, 2), [6, 7), [4, 6), [2, 4), then the rest from 7.
    if (ae > b) return;  // overlapping
    Vec<uint32_t> out = slice(0, a);
    Vec<uint32_t> second = slice(b, be), middle = slice(ae, b), first = slice(a, ae);
    out.insert(out.end(), second.begin(), second.end());
    out.insert(out.end(), middle.begin(), middle.end());
    out.insert(out.end(), first.begin(), first.end());
    out.insert(out.end(), seq_.begin() + static_cast<long>(be), seq_.end());
    seq_ = std::move(out);
  }

  const std::pair<uint32_t, uint32_t>& random_delims() { return delims_[pick(delims_.size())]; }

  void change_delimiters(const Vec<int64_t>& partner) {
    Vec<size_t> opens = group_opens(partner);
    if (opens.empty() || delims_.empty()) return;
    size_t o = opens[pick(opens.size())];
    const auto [open, close] = random_delims();
    seq_[o] = open;
    seq_[static_cast<size_t>(partner[o])] = close;
  }

  // Wraps the token trees from p on (one, or a few siblings) in `levels` groups.
  void wrap(const Vec<int64_t>& partner, size_t p, size_t levels) {
    // A level adds an Open and a Close. A depth the budget cannot cover is dropped, not reduced:
    // 16 spare bytes give 8 tokens, enough for one level but not for 8.
    if (delims_.empty() || 2 * levels > budget_) return;
    size_t e = tree_end(seq_, partner, p);
    // Half the time draws zero to three more siblings, stopping at a Close so that the new groups
    // do not end outside the group around p.
    for (size_t more = coin(50) ? pick(4) : 0; more > 0 && e < seq_.size(); --more) {
      if (pool_.tok(seq_[e]).kind == TokKind::Close) break;
      e = tree_end(seq_, partner, e);
    }
    const bool same = coin(70);
    Vec<uint32_t> opens, closes;
    for (size_t l = 0; l < levels; ++l) {
      const auto [open, close] = same && l > 0 ? std::pair{opens.back(), closes.back()} : random_delims();
      opens.push_back(open);
      closes.push_back(close);
    }
    Vec<uint32_t> out = slice(0, p);
    out.insert(out.end(), opens.begin(), opens.end());
    out.insert(out.end(), seq_.begin() + static_cast<long>(p), seq_.begin() + static_cast<long>(e));
    // Closes go out in reverse so that the last group opened ends first: opens `( [` around x give
    // `( [ x ] )`.
    for (size_t k = closes.size(); k-- > 0;) out.push_back(closes[k]);
    out.insert(out.end(), seq_.begin() + static_cast<long>(e), seq_.end());
    seq_ = std::move(out);
    budget_ -= 2 * levels;
  }

  void unwrap(const Vec<int64_t>& partner) {
    Vec<size_t> opens = group_opens(partner);
    if (opens.empty()) return;
    size_t o = opens[pick(opens.size())];
    size_t c = static_cast<size_t>(partner[o]);
    // The Close goes first: it lies after the Open, and erasing the Open first would shift it by
    // one.
    seq_.erase(seq_.begin() + static_cast<long>(c));
    seq_.erase(seq_.begin() + static_cast<long>(o));
  }

  bool is_ident(size_t i, std::string_view name) const {
    const Token& t = pool_.tok(seq_[i]);
    return t.kind == TokKind::Ident && !t.raw && pool_.text_of(seq_[i]) == name;
  }

  // `async` before a `fn` that names a function.
  void asyncify() {
    Vec<size_t> fns;
    for (size_t i = 0; i + 1 < seq_.size(); ++i) {
      // Asking for an identifier after `fn` leaves out function pointer types such as `fn(u8)`,
      // where an Open follows.
      if (is_ident(i, "fn") && pool_.tok(seq_[i + 1]).kind == TokKind::Ident && !(i > 0 && is_ident(i - 1, "async"))) {
        fns.push_back(i);
      }
    }
    if (fns.empty()) return;
    for (const auto& [b, e] : snippets_) {
      // Reuses the `async` token lexed from the snippet list, found as a range of one identifier,
      // so nothing new is added to the pool.
      if (e == b + 1 && pool_.tok(b).kind == TokKind::Ident && pool_.text_of(b) == "async") {
        insert_at(fns[pick(fns.size())], {b});
        return;
      }
    }
  }

  void replace_ident() {
    Vec<uint32_t> idents;
    // Draws from the whole pool, so names from snippets, and from the second text when crossing
    // over, can replace one of the input's.
    for (uint32_t i = 0; i < pool_.tokens.size(); ++i) {
      if (pool_.tok(i).kind == TokKind::Ident) idents.push_back(i);
    }
    Vec<size_t> at;
    for (size_t i = 0; i < seq_.size(); ++i) {
      if (pool_.tok(seq_[i]).kind == TokKind::Ident) at.push_back(i);
    }
    if (idents.empty() || at.empty()) return;
    seq_[at[pick(at.size())]] = idents[pick(idents.size())];
  }

  void flip_spacing() {
    Vec<size_t> at;
    for (size_t i = 0; i < seq_.size(); ++i) {
      if (pool_.tok(seq_[i]).kind == TokKind::Punct) at.push_back(i);
    }
    if (at.empty()) return;
    const uint32_t tok = seq_[at[pick(at.size())]];
    // A new pool token: the others may be shared by several positions.
    const Token& t = pool_.tok(tok);
    Spacing flipped = t.spacing == Spacing::Joint ? Spacing::Alone : Spacing::Joint;
    char c = pool_.text_of(tok)[0];
    uint32_t copy = pool_.new_punct(c, flipped, t.span);
    // Every position holding this index is switched to the copy, so repeats of the token flip
    // together, while the original stays in the pool for later insertions.
    std::replace(seq_.begin(), seq_.end(), tok, copy);
  }

  // Drops one delimiter, or gives it another delimiter than its partner's.
  void unbalance() {
    Vec<size_t> at;
    for (size_t i = 0; i < seq_.size(); ++i) {
      TokKind k = pool_.tok(seq_[i]).kind;
      if (k == TokKind::Open || k == TokKind::Close) at.push_back(i);
    }
    if (at.empty() || delims_.empty()) return;
    size_t i = at[pick(at.size())];
    if (coin(50)) {
      seq_.erase(seq_.begin() + static_cast<long>(i));
    } else {
      // Keeps the side but draws the kind at random, so it can match the old delimiter and change
      // nothing.
      const auto [open, close] = random_delims();
      seq_[i] = pool_.tok(seq_[i]).kind == TokKind::Open ? open : close;
    }
  }

  std::minstd_rand rng_;
  Tree pool_;
  SourceMap map_;
  Vec<uint32_t> seq_;
  Vec<std::pair<uint32_t, uint32_t>> snippets_;  // token ranges in the pool
  Vec<std::pair<uint32_t, uint32_t>> delims_;    // an Open and a Close per delimiter
  // Lowered by insert_at() and wrap(), raised just before a move. Deleting, unwrapping or dropping
  // a delimiter gives nothing back.
  size_t budget_ = 0;  // tokens that may still be added
};

// The budget counts tokens, and a token can take more than two bytes, so the real length is
// checked here. On 0 nothing has been written to `out`.
size_t emit(const std::string& text, uint8_t* out, size_t max_size) {
  if (text.empty() || text.size() > max_size) return 0;
  std::memcpy(out, text.data(), text.size());
  return text.size();
}

// Tokens that may be added: about what fits in the byte budget.
size_t token_budget(size_t size, size_t max_size) { return max_size > size ? (max_size - size) / 2 : 0; }

}  // namespace

// The new text is built in its own string before the copy, which lets `data` serve as input and
// output. `data` must have room for max_size bytes, not just `size`.
size_t mutate_tokens(uint8_t* data, size_t size, size_t max_size, unsigned seed) {
  Mutator m(seed);
  if (!m.load(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  m.mutate(token_budget(size, max_size));
  return emit(m.text(), data, max_size);
}

// Edits all of `a`, then inserts one token tree of `b`. The second load comes before mutate() so
// that its names are in the pool by then; the splice comes last, so no edit can break up the
// inserted tree. If mutate() has used up the budget, the tree is left out and the edited `a` is
// still returned.
size_t cross_over_tokens(const uint8_t* a, size_t a_size, const uint8_t* b, size_t b_size, uint8_t* out,
                         size_t max_out, unsigned seed) {
  Mutator m(seed);
  if (!m.load(std::string_view(reinterpret_cast<const char*>(a), a_size))) return 0;
  Vec<uint32_t> other;
  if (!m.load_other(std::string_view(reinterpret_cast<const char*>(b), b_size), other)) return 0;
  m.mutate(token_budget(a_size, max_out));
  m.splice(other);
  return emit(m.text(), out, max_out);
}

}  // namespace tamblet::fuzz
