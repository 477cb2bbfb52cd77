// Recursive-descent parser over the flat tokens of a Tree.
//
// A Parser is a cursor over one token range: the whole input, or the contents of
// one delimited group (a sub-parser). Copying a Parser is a cheap fork. Parse
// steps return Result/Status values; nothing throws.
//
// The grammar functions are grouped by file: parse_attr.cpp (attributes,
// visibility), parse_path.cpp (paths, generic arguments), parse_generics.cpp
// (generics, where clauses, bounds), parse_type.cpp, parse_pat.cpp,
// parse_expr.cpp (expressions, blocks, statements), parse_item.cpp (items, fns,
// traits, impls), parse_item_other.cpp (structs, enums, unions, modules, use,
// extern crates and blocks, statics, files).
#pragma once
#include <stdint.h>

#include "syntax/always_inline.h"
#include "syntax/bounds.h"
#include "syntax/error.h"
#include "syntax/str.h"
#include "syntax/tree.h"
#include "syntax/vec.h"

namespace tamblet {

// What one level of nesting is: the error past kMaxNestingDepth counts
// the levels open at that point by these, in the user's terms.
enum class Nest : uint8_t { Expression, Block, Type, GenericArgument, Pattern, Item, Binder, UseGroup };
inline constexpr int kNestKinds = 8;

// State shared by a parser and all of its forks and sub-parsers.
struct ParseShared {
  Tree* tree = nullptr;
  int depth = 0;
  int open[kNestKinds] = {};  // depth, by kind of level
  // The first token left unread in a group whose contents a sub-parser
  // finished early: reported by the whole-stream parse if nothing else fails.
  bool has_unread = false;
  uint32_t unread_token = 0;
  Delim unread_delim = Delim::Paren;
  // Take a reserved word where a name must stand as that name, as the
  // compiler's parser reads it once it has reported it.
  bool keyword_names = false;
};

class Parser;

// Records the alternatives asked for at one position and builds the
// "expected …" error from them.
class Lookahead {
 public:
  explicit Lookahead(const Parser& p);
  // Each asks whether the next token is the given keyword / punctuation
  // sequence; a miss is recorded with its display form.
  bool keyword(Str kw);
  bool punct(Str p);
  // Records a miss with a free-form display text (e.g. "identifier").
  // Every text given must outlive the Lookahead (string literals do).
  bool ask(bool hit, Str display);
  Failure error() const;

 private:
  // A miss is kept as a view and quoted only when the error is built: most
  // lookaheads end in a hit, and their misses are never shown.
  struct Miss {
    Str text;
    bool quoted;  // a keyword or punctuation, shown in backticks
  };
  const Parser& p_;
  Vec<Miss> expected_;
};

class Parser {
 public:
  // A parser over tokens [begin, end) of the shared tree. `scope` is the span
  // used for errors found at the end of the range.
  Parser(ParseShared& shared, uint32_t begin, uint32_t end, SpanId scope);

  TAMBLET_ALWAYS_INLINE Tree& tree() const { return *shared_->tree; }
  ParseShared& shared() const { return *shared_; }

  // ---- cursor ----
  bool at_end() const { return pos_ >= end_; }
  uint32_t pos() const { return pos_; }
  uint32_t end() const { return end_; }
  SpanId scope() const { return scope_; }
  // Token index of the n-th token tree ahead (0 = next), or kNoOrigin past the end.
  TAMBLET_ALWAYS_INLINE uint32_t peek_index() const { return next_index(); }
  TAMBLET_ALWAYS_INLINE uint32_t peek_index(int n) const { return n == 0 ? next_index() : far_index(n); }
  TAMBLET_ALWAYS_INLINE const Token* peek_tok() const { return next_tok(); }
  TAMBLET_ALWAYS_INLINE const Token* peek_tok(int n) const {
    if (n == 0) return next_tok();
    uint32_t i = far_index(n);
    return i == kNoOrigin ? nullptr : &tree().tok(i);
  }
  // The next n-th token tree is an identifier with exactly this text (not raw),
  // a Punct with this character, a literal, an Open of this delimiter…
  // Nearly every peek is at the next token: that one has its own overload,
  // one call without a loop. Out of line (parser.cpp): the shipped level
  // calls them anyway, and every unit would compile its own copies.
  bool peek_keyword(Str kw) const;
  bool peek_keyword(Str kw, int n) const;
  bool peek_ident(int n = 0) const;  // any identifier, keywords included
  bool peek_punct(char c) const;
  bool peek_punct(char c, int n) const;
  // A punctuation sequence such as "::", "->", "..=": consecutive Punct tokens,
  // every one but the last with Joint spacing.
  bool peek_puncts(Str seq) const;
  bool peek_literal(int n = 0) const;
  bool peek_group(Delim d) const;
  bool peek_group(Delim d, int n) const;
  // `'` Joint followed by an identifier, or a macro's `$l:lifetime` fragment
  // (an invisible group holding one).
  bool peek_lifetime(int n = 0) const { return lifetime_width(n) != 0; }
  // The token trees that the lifetime n token trees ahead takes: 2 written,
  // 1 as a fragment, 0 when no lifetime is there.
  int lifetime_width(int n = 0) const;
  bool peek_single_colon(int n = 0) const;  // a `:` that does not start `::`
  // A macro's `$b:block` fragment n token trees ahead: an invisible group
  // holding exactly one brace group.
  bool peek_block_fragment(int n = 0) const;
  // A block, written or as such a fragment.
  bool peek_block(int n = 0) const;

  // The punctuation sequence starting at the n-th token tree ahead.
  bool peek_puncts_at(int n, Str seq) const;
  // A sub-parser over the contents of the group n token trees ahead, for
  // looking inside without consuming it. The group must be there.
  Parser peek_into_group(int n = 0) const;

  // Append a child node to owner.
  void add_node(NodeId owner, NodeId child);

  // Consume the next token (not a whole group) and return its index.
  uint32_t bump();
  // Consume the next whole token tree and return the index of its first token.
  uint32_t bump_tree();
  // Push `bump()` / `bump_tree()` as a child of `owner`.
  void bump_into(NodeId owner);
  void bump_tree_into(NodeId owner);
  // Consume `kw` (or the punctuation sequence) into owner, or fail with
  // "expected `kw`".
  Status expect_keyword(NodeId owner, Str kw);
  Status expect_puncts(NodeId owner, Str seq);
  // Consume an identifier into owner, or fail with "expected identifier"
  // ("expected identifier, found keyword `let`" for a keyword of every
  // edition: is_reserved_word, and `self`, `Self`, `super`, `crate` unless
  // `path_keywords`, for a path's segment, `extern crate self` and a `self`
  // binding). With ParseShared::keyword_names a reserved word is taken as
  // the name; `self`, `Self`, `super`, `crate` never are.
  Status expect_ident(NodeId owner, bool path_keywords = false);

  // Enter the group at the cursor (which must have delimiter d, else
  // "expected `(`" …): pushes its Open token into owner, advances past the
  // group, and returns a sub-parser over its contents. Call close_group() when
  // the contents are parsed.
  Result<Parser> open_group(NodeId owner, Delim d);
  // Pushes the group's Close token into owner. Records the first unread token if
  // the sub-parser stopped early (the whole-stream parse reports it).
  void close_group(NodeId owner, const Parser& inner);

  // ---- errors ----
  // An error at the next token (a group at its opening delimiter), or
  // "unexpected end of input, <message>" at the scope span at the end.
  Failure error_here(Str message) const;
  Failure error_at(uint32_t token, Str message) const;
  // Span used for an error at token i (opening delimiter for a group).
  SpanId error_span(uint32_t token) const;

  // RAII guard that bounds recursion; parse functions that can nest create one
  // for the kind of level they open and fail with `guard.error()` (or
  // nesting_error()) when `!guard.ok()`.
  class DepthGuard {
   public:
    DepthGuard(const Parser& p, Nest what);
    ~DepthGuard();
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    bool ok() const { return ok_; }
    Failure error() const;

   private:
    const Parser& p_;
    bool ok_;
    Nest what_;  // in the padding after ok_: the guard stays two words
  };
  // The error at the cursor once the bound is crossed: "nesting too deep:
  // more than 2500 levels of syntax open here (1250 types, …)".
  Failure nesting_error() const;

  // ---- grammar: attributes and visibility (parse_attr.cpp) ----
  Status parse_outer_attrs(NodeId owner);  // appends Attr nodes
  Status parse_inner_attrs(NodeId owner);  // appends `#!` Attr nodes
  Result<NodeId> parse_attr();             // one outer or inner attribute at the cursor
  bool peek_vis() const;
  Status parse_vis(NodeId owner);          // appends a Vis node when one is present

  // ---- paths (parse_path.cpp) ----
  enum class PathStyle { Type, Expr, Mod };  // Expr: generic args need `::<`; Mod: none
  Result<NodeId> parse_path(PathStyle style);
  Result<NodeId> parse_qself();            // `<` Type (`as` Path)? `>`
  Result<NodeId> parse_generic_args();     // `<` … `>` (cursor at `<`)
  Result<NodeId> parse_lifetime();
  Result<NodeId> parse_macro_call(NodeId path);  // after the path: `!` ident? group
  Result<NodeId> parse_path_segment(PathStyle style);
  Status parse_path_rest(NodeId path, PathStyle style);  // further `::` segments
  Result<NodeId> parse_paren_args();       // `(A, B) -> C` of `Fn(A, B) -> C`
  Result<NodeId> parse_generic_arg();
  // An identifier that can start a path (not a reserved word), or `::`.
  bool peek_path_start(int n = 0) const;
  // A literal, `-`, a block, `true`/`false`: a const generic argument that
  // cannot be read as a type.
  bool peek_const_arg_start() const;
  // `for`, `impl`, `dyn`, `fn`, `unsafe`, `extern`, `_`: keywords that start a type.
  bool peek_type_keyword() const;

  // ---- generics (parse_generics.cpp) ----
  Result<NodeId> parse_generics();         // cursor at `<`
  Status parse_opt_generics(NodeId owner);  // appends Generics when a `<` is next
  Status parse_opt_where_clause(NodeId owner);
  Result<NodeId> parse_bounds(bool allow_plus = true);  // may be empty
  Result<NodeId> parse_for_binder();
  Result<NodeId> parse_return_type();      // cursor at `->`
  Status parse_opt_return_type(NodeId owner);
  Result<NodeId> parse_return_type_no_plus();   // `Fn() -> T` and fn pointers: no `+`
  // Appends further bounds to a Bounds node (`+`-separated, trailing `+` kept).
  Status parse_bounds_rest(NodeId bounds, bool allow_plus);
  // One trait bound; `binder` is a `for<…>` its caller already parsed.
  Result<NodeId> parse_trait_bound(NodeId binder = NodeId{});

  // ---- types (parse_type.cpp) ----
  Result<NodeId> parse_type();             // full type, `dyn A + B` allowed
  Result<NodeId> parse_type_no_bounds();   // `&dyn A` style positions: no `+`
  Result<NodeId> parse_type_impl(bool allow_plus);
  // The type that a parsed (qualified) path starts: a path type, a macro,
  // or the first bound of a bare trait object.
  Result<NodeId> parse_type_after_path(NodeId qself, NodeId path, bool allow_plus);
  bool peek_type_start() const;
  Status parse_opt_abi(NodeId owner);      // `extern` literal?

  // ---- patterns (parse_pat.cpp) ----
  Result<NodeId> parse_pat();              // with a leading `|` and or-patterns
  Result<NodeId> parse_pat_no_top_alt();   // no top-level `|` (closure params, fn args)
  Result<NodeId> parse_pat_range(NodeId start);  // cursor at `..`, `..=` or `...`
  Result<NodeId> parse_pat_range_end();    // literal, `-`literal, path, const block
  Status parse_pat_alternatives(NodeId alt);  // `|` Pat … into a PatOr

  // ---- expressions, statements, blocks (parse_expr.cpp) ----
  Result<NodeId> parse_expr();             // full expression
  Result<NodeId> parse_block();            // cursor at `{`
  // A Block appended to owner, written or as a `$b:block` fragment whose
  // invisible delimiters become token children of owner around the Block
  // (printing stays token-exact; the passes see a plain Block). Returns owner.
  Result<NodeId> parse_block_into(NodeId owner);
  Result<NodeId> parse_const_arg();        // const generic argument: literal, `-`lit, block, path

  // ---- items (parse_item.cpp) ----
  Result<NodeId> parse_item();             // any item, outer attributes included
  // Whether the cursor (past any outer attributes) starts an item rather
  // than an expression statement: `const {`, `static ||`, `union::f()`,
  // `unsafe {` and `auto`/`default`/`safe` used as names are not items.
  bool peek_item_start() const;
  Result<NodeId> parse_signature();        // qualifiers through the where clause
  Result<NodeId> parse_trait(NodeId node); // node already holds attrs; cursor at vis/unsafe/auto/trait
  Result<NodeId> parse_impl(NodeId node);  // node already holds attrs; cursor at default/unsafe/impl

  // ---- data types, modules, imports, extern blocks, statics, files (parse_item_other.cpp) ----
  // Each takes a node that already holds the item's attributes and visibility;
  // the cursor is at the item's first keyword.
  Result<NodeId> parse_struct(NodeId node);
  Result<NodeId> parse_enum(NodeId node);
  Result<NodeId> parse_union(NodeId node);
  Result<NodeId> parse_mod(NodeId node);
  Result<NodeId> parse_use(NodeId node);
  Result<NodeId> parse_extern_crate(NodeId node);
  Result<NodeId> parse_foreign_mod(NodeId node);  // `unsafe`? `extern` literal? { … }
  Result<NodeId> parse_static(NodeId node);       // also `safe`/`unsafe static` in extern blocks
  Result<NodeId> parse_file();             // inner attributes and items to the end

 private:
  bool peek_puncts_from(Str seq) const;  // peek_puncts after its first check
  uint32_t far_index(int n) const;  // peek_index for n > 0
  // peek_index(0) and peek_tok(0).
  TAMBLET_ALWAYS_INLINE uint32_t next_index() const {
    ++tree().work;
    return pos_ < end_ ? pos_ : kNoOrigin;
  }
  TAMBLET_ALWAYS_INLINE const Token* next_tok() const {
    ++tree().work;
    return pos_ < end_ ? &tree().tok(pos_) : nullptr;
  }
  TAMBLET_ALWAYS_INLINE bool is_keyword(const Token* t, Str kw) const {
    return t && t->kind == TokKind::Ident && !t->raw && text_is(*t, kw);
  }
  TAMBLET_ALWAYS_INLINE bool is_punct(const Token* t, char c) const {
    return t && t->kind == TokKind::Punct && char_is(*t, c);
  }
  TAMBLET_ALWAYS_INLINE static bool is_group(const Token* t, Delim d) {
    return t && t->kind == TokKind::Open && t->delim == d;
  }
  // Whether a token's text is exactly s; the length first, as most tokens
  // differ from the word asked for by it. Peeks are most of a parse.
  TAMBLET_ALWAYS_INLINE bool text_is(const Token& t, Str s) const {
    const String& text = tree().text;
    if (t.text_len != s.size() || s.size() > text.size() || t.text_off > text.size() - s.size()) return false;
    const char* p = text.data() + t.text_off;
    for (size_t k = 0; k < s.size(); ++k) {
      if (p[k] != s[k]) return false;
    }
    return true;
  }
  // Whether a token's text is the one character c.
  TAMBLET_ALWAYS_INLINE bool char_is(const Token& t, char c) const {
    return t.text_len == 1 && t.text_off < tree().text.size() && tree().text[t.text_off] == c;
  }

  ParseShared* shared_;
  uint32_t pos_;
  uint32_t end_;
  SpanId scope_;
};

// Parse all of [begin, end) with `step`; succeed only when nothing is left,
// at the top level or unread inside a group (the leftover rules of the
// whole-stream parse).
template <class F>
auto parse_whole(Tree& tree, uint32_t begin, uint32_t end, SpanId scope, F step)
    -> decltype(step(declval<Parser&>()));

}  // namespace tamblet

#include "syntax/parse_whole.inc"
