#include "tools/source_text.h"

#include <string_view>

#include "syntax/keywords.h"
#include "text/std_text.h"

namespace tamblet {

namespace {

// Past this depth lines are not indented further: the text stays linear in
// the number of tokens however deep the braces nest.
constexpr int kMaxIndentLevels = 16;
constexpr int kIndentWidth = 4;
// A brace group inside parentheses or brackets (a closure's or an async
// block's body, a struct literal argument) stays on one line unless it holds
// a statement, a group laid out over lines, or more tokens than this.
constexpr size_t kMaxInlineBraceTokens = 32;

bool is_word(const Token& t) { return t.kind == TokKind::Ident || t.kind == TokKind::Literal; }
bool is_invisible(const Token& t) {
  return (t.kind == TokKind::Open || t.kind == TokKind::Close) && t.delim == Delim::None;
}

// Keywords after which `(`, `[` and prefix operators read better with a space.
bool is_spaced_keyword(std::string_view w) {
  static constexpr std::string_view kWords[] = {
      "as",  "break", "dyn",  "else", "for", "if",     "impl",  "in",    "let",
      "loop", "match", "move", "mut", "ref", "return", "where", "while", "yield",
  };
  for (std::string_view k : kWords) {
    if (k == w) return true;
  }
  return false;
}

class SourceWriter {
 public:
  SourceWriter(const Tree& tree, const Vec<uint32_t>& tokens) : tree_(tree) {
    // Invisible delimiters have no text; leaving them out keeps the
    // neighbour rules below about tokens that really touch.
    visible_.reserve(tokens.size());
    for (uint32_t i : tokens) {
      if (!is_invisible(tree.tok(i))) visible_.push_back(i);
    }
    find_block_groups();
  }

  std::string write() {
    // `#!` at the very start of a file, not followed by `[`, is read as a
    // shebang line and dropped; an empty first line keeps the tokens.
    if (visible_.size() >= 2 && is_punct(0, '#') && is_joint_punct(0) && is_punct(1, '!') &&
        !(visible_.size() >= 3 && tok(2).kind == TokKind::Open && tok(2).delim == Delim::Bracket)) {
      out_ += '\n';
    }
    for (size_t k = 0; k < visible_.size(); ++k) {
      if (k > 0) write_gap(k);
      write_token(k);
    }
    if (!visible_.empty()) out_ += '\n';
    return std::move(out_);
  }

 private:
  struct OpenGroup {
    Delim delim;
    bool attribute;     // the `[…]` of `#[…]` or `#![…]`
    bool broken;        // a brace group laid out one member per line
    bool outer_where;   // in_where_ outside the group
    int outer_angles;   // generic_angles_ outside the group
  };

  // Marks the brace groups that are laid out over lines even where they stand
  // inside parentheses: those holding a `;`, more than a few tokens, or such a
  // group (through any parentheses in between). One pass, a stack of open
  // groups each knowing its nearest brace group.
  void find_block_groups() {
    block_.assign(visible_.size(), 0);
    struct Frame {
      size_t open;
      size_t nearest_brace;  // SIZE_MAX: none
    };
    Vec<Frame> stack;
    constexpr size_t kNone = static_cast<size_t>(-1);
    auto mark_nearest = [&]() {
      if (!stack.empty() && stack.back().nearest_brace != kNone) block_[stack.back().nearest_brace] = 1;
    };
    for (size_t k = 0; k < visible_.size(); ++k) {
      const Token& t = tok(k);
      if (t.kind == TokKind::Open) {
        size_t nearest = t.delim == Delim::Brace ? k : stack.empty() ? kNone : stack.back().nearest_brace;
        stack.push_back(Frame{k, nearest});
      } else if (t.kind == TokKind::Close && !stack.empty()) {
        size_t open = stack.back().open;
        stack.pop_back();
        if (tok(open).delim == Delim::Brace && k - open - 1 > kMaxInlineBraceTokens) block_[open] = 1;
        if (block_[open]) mark_nearest();
      } else if (is_punct(k, ';')) {
        mark_nearest();
      }
    }
  }

  const Token& tok(size_t k) const { return tree_.tok(visible_[k]); }
  std::string_view text(size_t k) const { return std_view(tree_.text_of(visible_[k])); }
  bool is_punct(size_t k, char c) const {
    const Token& t = tok(k);
    return t.kind == TokKind::Punct && t.text_len == 1 && text(k)[0] == c;
  }
  bool is_joint_punct(size_t k) const {
    return tok(k).kind == TokKind::Punct && tok(k).spacing == Spacing::Joint;
  }
  bool is_keyword_like(size_t k) const {
    return tok(k).kind == TokKind::Ident && !tok(k).raw && is_spaced_keyword(text(k));
  }
  // No `(` or `[` group is open: the layout breaks lines only here.
  bool at_brace_level() const { return open_.empty() || open_.back().broken; }
  bool innermost_is_brace() const { return !open_.empty() && open_.back().delim == Delim::Brace; }

  void write_token(size_t k) {
    const Token& t = tok(k);
    last_angle_ = AngleRole::None;
    last_pipe_ = PipeRole::None;
    switch (t.kind) {
      case TokKind::Open:
      {
        out_ += delim_open_text(t.delim);
        // A `{` ends a where clause.
        if (t.delim == Delim::Brace) in_where_ = false;
        bool broken = t.delim == Delim::Brace && (at_brace_level() || block_[k]);
        open_.push_back(OpenGroup{t.delim, t.delim == Delim::Bracket && opens_attribute(k), broken,
                                  in_where_, generic_angles_});
        if (broken) ++broken_depth_;
        generic_angles_ = 0;
        in_where_ = false;
        closure_params_ = false;
        break;
      }
      case TokKind::Close:
        out_ += delim_close_text(t.delim);
        closed_attribute_ = !open_.empty() && open_.back().attribute;
        if (!open_.empty()) {
          if (open_.back().broken) --broken_depth_;
          generic_angles_ = open_.back().outer_angles;
          in_where_ = open_.back().outer_where;
          open_.pop_back();
        }
        closure_params_ = false;
        break;
      case TokKind::Ident:
        if (t.raw) out_ += "r#";
        out_ += text(k);
        if (is_where(k) && at_brace_level()) in_where_ = true;
        break;
      case TokKind::Punct:
      case TokKind::Literal:
        out_ += text(k);
        break;
    }
    if (t.kind == TokKind::Punct) note_punct(k);
  }

  // Tracks what the layout needs to know about an operator: where it starts,
  // generic argument lists and closure parameter lists.
  void note_punct(size_t k) {
    if (k == 0 || !is_joint_punct(k - 1)) op_start_ = k;
    if (is_punct(k, ';')) {
      generic_angles_ = 0;
      closure_params_ = false;
      in_where_ = false;
    } else if (is_punct(k, '<') && opens_generics(k)) {
      ++generic_angles_;
      last_angle_ = AngleRole::Open;
    } else if (is_punct(k, '>') && generic_angles_ > 0 && !ends_arrow(k)) {
      --generic_angles_;
      last_angle_ = AngleRole::Close;
    } else if (is_punct(k, '|')) {
      if (closure_params_) {
        closure_params_ = false;
        last_pipe_ = PipeRole::Close;
      } else if (op_start_ == k && !is_joint_punct(k) && operand_expected_before(k)) {
        closure_params_ = true;
        last_pipe_ = PipeRole::Open;
      }
    }
  }

  // `'` `a`: a lifetime.
  bool starts_lifetime(size_t k) const {
    return is_punct(k, '\'') && is_joint_punct(k) && k + 1 < visible_.size() &&
           tok(k + 1).kind == TokKind::Ident;
  }
  // `::` starting at k.
  bool is_path_sep(size_t k) const {
    return is_punct(k, ':') && is_joint_punct(k) && k + 1 < visible_.size() && is_punct(k + 1, ':');
  }
  bool is_where(size_t k) const {
    return tok(k).kind == TokKind::Ident && !tok(k).raw && text(k) == "where";
  }

  // `=` of `..=`.
  bool is_range_eq(size_t k) const {
    return is_punct(k, '=') && k >= 2 && is_punct(k - 1, '.') && is_joint_punct(k - 1) &&
           is_punct(k - 2, '.') && is_joint_punct(k - 2);
  }

  // `>` of `->` or `=>`.
  bool ends_arrow(size_t k) const {
    return k >= 1 && is_joint_punct(k - 1) && (is_punct(k - 1, '-') || is_punct(k - 1, '='));
  }

  // A `<` that opens generic parameters or arguments rather than comparing:
  // after a type-like name, a declared name, `impl`, `for`, `use`, `::`, or where
  // no operand stands before it (a qualified path `<T as Trait>::f`).
  bool opens_generics(size_t k) const {
    if (is_joint_punct(k) && k + 1 < visible_.size() &&
        (is_punct(k + 1, '=') || is_punct(k + 1, '<') || is_punct(k + 1, '-'))) {
      return false;  // `<=`, `<<`, `<-`
    }
    if (k == 0) return true;
    size_t p = k - 1;
    // Part of a longer operator (`<<`, `<=`, `<-`), except `::<`.
    if (is_joint_punct(p) && !is_punct(p, ':')) return false;
    const Token& a = tok(p);
    if (a.kind == TokKind::Ident) {
      std::string_view w = text(p);
      if (!a.raw && (w == "impl" || w == "for" || w == "use")) return true;
      if (!a.raw && is_spaced_keyword(w)) return false;
      if (!w.empty() && w[0] >= 'A' && w[0] <= 'Z') return true;
      if (p >= 1 && tok(p - 1).kind == TokKind::Ident && !tok(p - 1).raw) {
        std::string_view d = text(p - 1);
        return d == "fn" || d == "struct" || d == "enum" || d == "union" || d == "trait" ||
               d == "type";
      }
      return false;
    }
    if (is_punct(p, ':') && p >= 1 && is_punct(p - 1, ':') && is_joint_punct(p - 1)) return true;
    return operand_expected_before(k);
  }

  // Nothing that an infix operator could follow stands before the operator
  // starting at `start`.
  bool operand_expected_before(size_t start) const {
    if (start == 0) return true;
    size_t before = start - 1;
    const Token& b = tok(before);
    if (b.kind == TokKind::Open) return true;
    if (b.kind == TokKind::Punct) return !is_punct(before, '?');
    return is_keyword_like(before);
  }

  // `#[` or `#![` just before the bracket at k.
  bool opens_attribute(size_t k) const {
    if (k >= 1 && is_punct(k - 1, '#')) return true;
    return k >= 2 && is_punct(k - 1, '!') && is_punct(k - 2, '#');
  }

  // Whether p and n would lex as something else written together.
  bool would_fuse(size_t p, size_t n) const {
    const Token& a = tok(p);
    const Token& b = tok(n);
    if (a.kind == TokKind::Punct) {
      // An Alone punctuation character touching a punctuation character would
      // become Joint; an Alone `'` would start a lifetime or a character; `#`
      // against a `"…"` literal would read as a reserved `#"…"` string.
      if (is_punct(p, '\'')) return true;
      // A lifetime is one token to the lexer: nothing before it turns Joint.
      if (b.kind == TokKind::Punct) return !starts_lifetime(n);
      return is_punct(p, '#') && b.kind == TokKind::Literal && !text(n).empty() &&
             text(n).front() == '"';
    }
    if (is_word(a) && is_word(b)) return true;  // `a b`, `r "x"`, `1 u8`
    // Not a lexing matter but a parsing one: `dyn ::a::B`, `let ::a::B`
    // written together read as the path `dyn::a::B`.
    if (a.kind == TokKind::Ident && !a.raw && is_path_sep(n)) {
      return is_reserved_word(text(p)) || text(p) == "dyn";
    }
    // `r #x` (raw identifier), `a 'b'`, `1 .0` (float), `'a' '`.
    if (a.kind == TokKind::Ident) return is_punct(n, '#') || is_punct(n, '\'');
    if (a.kind == TokKind::Literal) return is_punct(n, '.') || is_punct(n, '\'');
    return false;
  }

  // The indentation (in levels) of a line break between p and n, or -1 for
  // none. A where clause at item level stands on lines of its own, one
  // predicate each, indented one level deeper.
  int newline_indent(size_t p, size_t n) const {
    if (!at_brace_level()) return -1;
    const Token& a = tok(p);
    const Token& b = tok(n);
    if (b.kind == TokKind::Close && b.delim == Delim::Brace) {
      return a.kind == TokKind::Open && a.delim == Delim::Brace ? -1 : broken_depth_ - 1;
    }
    if (is_where(n) && generic_angles_ == 0) return broken_depth_;
    if (in_where_) {
      if (b.kind == TokKind::Open && b.delim == Delim::Brace) return broken_depth_;
      if (is_where(p) || (is_punct(p, ',') && generic_angles_ == 0)) return broken_depth_ + 1;
      return -1;
    }
    return wants_newline(p, n) ? broken_depth_ : -1;
  }

  bool wants_newline(size_t p, size_t n) const {
    const Token& a = tok(p);
    const Token& b = tok(n);
    if (b.kind == TokKind::Close && b.delim == Delim::Brace) {
      return !(a.kind == TokKind::Open && a.delim == Delim::Brace);  // `{}` stays
    }
    if (a.kind == TokKind::Open) return a.delim == Delim::Brace;
    if (a.kind == TokKind::Close) {
      if (closed_attribute_) return true;
      if (a.delim != Delim::Brace) return false;
      // An item, statement or arm after a block; `} else`, `}.x`, `},`,
      // `} => …` stay together.
      if (b.kind == TokKind::Ident) {
        return tok(n).raw || (text(n) != "else" && text(n) != "as" && text(n) != "in");
      }
      if (b.kind == TokKind::Punct) {
        return is_punct(n, '#') || is_punct(n, '&') || is_punct(n, '*') || is_punct(n, '!') ||
               is_punct(n, '-') || is_punct(n, '\'');
      }
      return true;
    }
    if (is_punct(p, ';')) return true;
    if (is_punct(p, ',')) return innermost_is_brace() && generic_angles_ == 0 && !closure_params_;
    return false;
  }

  // A blank line between items of the file: after a block, or after a `;`
  // unless both items begin with the same word, `pub` aside (a run of `use`
  // or `mod` lines stays together).
  bool separates_items(size_t p, size_t n) const {
    const Token& a = tok(p);
    if (tok(n).kind == TokKind::Close) return false;
    if (a.kind == TokKind::Close) return a.delim == Delim::Brace && !closed_attribute_;
    if (!is_punct(p, ';')) return false;
    std::string_view before = item_word(item_start_);
    return before.empty() || before != item_word(n);
  }
  // The word an item starts with, after `pub`; "" for anything else.
  std::string_view item_word(size_t k) const {
    auto word = [&](size_t i) {
      return i < visible_.size() && tok(i).kind == TokKind::Ident && !tok(i).raw ? text(i)
                                                                                : std::string_view();
    };
    std::string_view w = word(k);
    return w == "pub" ? word(k + 1) : w;
  }

  // No space reads better here (the tokens cannot fuse).
  bool reads_tight(size_t p, size_t n) const {
    const Token& a = tok(p);
    const Token& b = tok(n);
    if (a.kind == TokKind::Open) return a.delim != Delim::Brace || b.kind == TokKind::Close;
    if (b.kind == TokKind::Close) return b.delim != Delim::Brace;
    if (last_angle_ == AngleRole::Open || last_pipe_ == PipeRole::Open) return true;
    if (b.kind == TokKind::Punct && !starts_lifetime(n)) {
      if (is_punct(n, ',') || is_punct(n, ';') || is_punct(n, '.') || is_punct(n, '?') ||
          is_punct(n, ':')) {
        return true;
      }
      // `name!(…)`, `name! {…}`, `macro_rules! name`: the bang of a macro.
      if (is_punct(n, '!') && tok(n).spacing == Spacing::Alone && a.kind == TokKind::Ident &&
          !is_keyword_like(p) && n + 1 < visible_.size() &&
          (tok(n + 1).kind == TokKind::Open || tok(n + 1).kind == TokKind::Ident)) {
        return true;
      }
      // `Vec<T>`, `f::<T>`: a generic list against its name and its contents.
      if (is_punct(n, '<') && n + 1 < visible_.size() && opens_generics(n)) {
        return a.kind == TokKind::Ident || is_punct(p, ':');
      }
      if (is_punct(n, '>') && generic_angles_ > 0) return true;
      if (is_punct(n, '|') && closure_params_) return true;
      return false;
    }
    if (b.kind == TokKind::Open && b.delim != Delim::Brace) {
      // Calls, indexing, macro arguments: `f(x)`, `a[0]`, `f(x)(y)`, `m![..]`,
      // `f::<T>()`, `S<T>(u8)`.
      if (a.kind == TokKind::Ident) return !is_keyword_like(p);
      if (a.kind == TokKind::Close || a.kind == TokKind::Literal) return true;
      if (last_angle_ == AngleRole::Close) return true;
      if (is_punct(p, '!') && p >= 1 && tok(p - 1).kind == TokKind::Ident) return true;
    }
    if (a.kind != TokKind::Punct) return false;
    // After `.`, `..`, `..=` (unless a literal stands before: `0 .. 9`), `::`,
    // `#`, `#!`, `$`.
    if (is_punct(p, '.') || is_range_eq(p)) {
      size_t dots = p;
      while (dots >= 1 && is_punct(dots - 1, '.') && is_joint_punct(dots - 1)) --dots;
      bool range = dots < p;
      return !(range && dots >= 1 && tok(dots - 1).kind == TokKind::Literal);
    }
    if (is_punct(p, '#') || is_punct(p, '$')) return true;
    if (is_punct(p, ':') && p >= 1 && is_punct(p - 1, ':') && is_joint_punct(p - 1)) return true;
    if (is_punct(p, '!') && p >= 1 && is_punct(p - 1, '#')) return true;
    return is_prefix_operator(p);
  }

  // The operator ending at p is a prefix one (`&x`, `&&x`, `-1`, `!*p`,
  // `?Sized`, the `&` of `<&T>`): a run of prefix characters before which no
  // operand stands.
  bool is_prefix_operator(size_t p) const {
    if (!is_prefix_char(p)) return false;
    size_t start = p;
    while (start >= 1 && is_joint_punct(start - 1) && is_prefix_char(start - 1)) --start;
    return operand_expected_before(start);
  }
  bool is_prefix_char(size_t k) const {
    return is_punct(k, '&') || is_punct(k, '*') || is_punct(k, '-') || is_punct(k, '!') ||
           is_punct(k, '?');
  }

  void write_gap(size_t n) {
    size_t p = n - 1;
    if (is_joint_punct(p)) return;  // written against its successor, always
    bool space = would_fuse(p, n);
    int depth = newline_indent(p, n);
    if (depth >= 0) {
      if (depth > kMaxIndentLevels) depth = kMaxIndentLevels;
      if (depth == 0 && separates_items(p, n)) out_ += '\n';
      if (depth == 0) item_start_ = n;
      out_ += '\n';
      if (depth > 0) out_.append(static_cast<size_t>(depth * kIndentWidth), ' ');
      return;
    }
    if (space || !reads_tight(p, n)) out_ += ' ';
  }

  const Tree& tree_;
  Vec<uint32_t> visible_;
  std::string out_;
  Vec<OpenGroup> open_;
  Vec<uint8_t> block_;  // per token: a `{` laid out over lines wherever it stands
  int broken_depth_ = 0;         // brace groups laid out over lines that are open
  bool in_where_ = false;        // in a where clause of the innermost group
  size_t item_start_ = 0;        // first token of the current line at depth 0
  bool closed_attribute_ = false;  // the last Close written ended an attribute
  size_t op_start_ = 0;            // first token of the last punctuation run
  int generic_angles_ = 0;         // generic lists open in the innermost group
  bool closure_params_ = false;    // inside `|…|` of a closure
  enum class AngleRole { None, Open, Close } last_angle_ = AngleRole::None;
  enum class PipeRole { None, Open, Close } last_pipe_ = PipeRole::None;
};

}  // namespace

std::string to_source_text(const Tree& tree, const Vec<uint32_t>& tokens) {
  return SourceWriter(tree, tokens).write();
}

}  // namespace tamblet
