#include "tools/item_scan.h"

#include <string_view>

namespace tamblet {

namespace {

class ItemScanner {
 public:
  ItemScanner(const Tree& tree, uint32_t begin, uint32_t end)
      : t_(tree), begin_(begin), end_(end) {}

  Vec<TokenRange> scan() {
    Vec<TokenRange> found;
    uint32_t k = begin_;
    while (k < end_) {
      uint32_t skip_to = opaque_group_end(k);
      if (skip_to != 0) {
        k = skip_to;
        continue;
      }
      if (is_word(k, "trait") || is_word(k, "impl")) {
        uint32_t start = item_start(k);
        uint32_t stop = item_end(k);
        if (at_item_boundary(start) && stop != 0) found.push_back(TokenRange{start, stop});
      }
      ++k;
    }
    return found;
  }

 private:
  bool valid(uint32_t k) const { return k >= begin_ && k < end_; }
  bool is_word(uint32_t k, std::string_view w) const {
    if (!valid(k)) return false;
    const Token& tok = t_.tok(k);
    return tok.kind == TokKind::Ident && !tok.raw && t_.text_of(k) == w;
  }
  bool is_punct(uint32_t k, char c) const {
    if (!valid(k)) return false;
    const Token& tok = t_.tok(k);
    return tok.kind == TokKind::Punct && t_.text_of(k) == std::string_view(&c, 1);
  }
  bool is_open(uint32_t k, Delim d) const {
    return valid(k) && t_.tok(k).kind == TokKind::Open && t_.tok(k).delim == d;
  }
  bool is_close(uint32_t k, Delim d) const {
    return valid(k) && t_.tok(k).kind == TokKind::Close && t_.tok(k).delim == d;
  }
  // The Open of the group whose Close is at k.
  uint32_t open_of(uint32_t k) const { return t_.tok(k).match; }

  // End of a group at k whose tokens are not Rust syntax (macro arguments,
  // a macro definition's body, an attribute), or 0.
  uint32_t opaque_group_end(uint32_t k) const {
    const Token& tok = t_.tok(k);
    if (tok.kind == TokKind::Punct && tok.spacing == Spacing::Alone && is_punct(k, '!') &&
        k > begin_ && t_.tok(k - 1).kind == TokKind::Ident) {
      uint32_t g = k + 1;
      if (valid(g) && t_.tok(g).kind == TokKind::Ident) ++g;  // macro_rules! name { … }
      if (valid(g) && t_.tok(g).kind == TokKind::Open) return t_.tree_end(g);
    }
    if (is_punct(k, '#')) {
      uint32_t g = is_punct(k + 1, '!') ? k + 2 : k + 1;
      if (is_open(g, Delim::Bracket)) return t_.tree_end(g);
    }
    if (is_word(k, "macro") && valid(k + 1) && t_.tok(k + 1).kind == TokKind::Ident &&
        valid(k + 2) && t_.tok(k + 2).kind == TokKind::Open) {
      uint32_t g = k + 2;
      while (valid(g) && t_.tok(g).kind == TokKind::Open) g = t_.tree_end(g);
      return g;
    }
    return 0;
  }

  // Back from the keyword over qualifiers, visibility and outer attributes.
  uint32_t item_start(uint32_t keyword) const {
    uint32_t j = keyword;
    while (j > begin_) {
      uint32_t p = j - 1;
      if (is_word(p, "unsafe") || is_word(p, "auto") || is_word(p, "default") ||
          is_word(p, "const") || is_word(p, "pub")) {
        j = p;
      } else if (is_close(p, Delim::Paren) && is_word(open_of(p) - 1, "pub")) {
        j = open_of(p) - 1;  // pub(crate)
      } else if (is_close(p, Delim::Bracket) && is_punct(open_of(p) - 1, '#')) {
        j = open_of(p) - 1;  // #[attr]
      } else {
        break;
      }
    }
    return j;
  }

  bool at_item_boundary(uint32_t start) const {
    if (start == begin_) return true;
    uint32_t p = start - 1;
    if (is_open(p, Delim::Brace) || is_close(p, Delim::Brace) || is_punct(p, ';')) return true;
    // after an inner attribute: #![attr]
    return is_close(p, Delim::Bracket) && open_of(p) >= 2 && is_punct(open_of(p) - 1, '!') &&
           is_punct(open_of(p) - 2, '#');
  }

  // One past the item's body (or its `;`), or 0 when the group around the
  // keyword ends first. A `{}` group inside generic arguments (a const
  // argument) is not the body, hence the count of open `<`.
  uint32_t item_end(uint32_t keyword) const {
    int angles = 0;
    uint32_t k = keyword + 1;
    while (valid(k)) {
      const Token& tok = t_.tok(k);
      if (tok.kind == TokKind::Close) return 0;
      if (tok.kind == TokKind::Open) {
        if (tok.delim == Delim::Brace && angles == 0) return t_.tree_end(k);
        k = t_.tree_end(k);
        continue;
      }
      if (is_punct(k, '<')) {
        ++angles;
      } else if (is_punct(k, '>')) {
        bool arrow = (is_punct(k - 1, '-') || is_punct(k - 1, '=')) &&
                     t_.tok(k - 1).spacing == Spacing::Joint;
        if (!arrow && angles > 0) --angles;
      } else if (is_punct(k, ';') && angles == 0) {
        return k + 1;
      }
      ++k;
    }
    return 0;
  }

  const Tree& t_;
  uint32_t begin_;
  uint32_t end_;
};

}  // namespace

Vec<TokenRange> find_trait_and_impl_items(const Tree& tree, uint32_t begin, uint32_t end) {
  return ItemScanner(tree, begin, end).scan();
}

}  // namespace tamblet
