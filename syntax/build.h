// Builders: the one way the rewriting makes syntax directly. Each builder
// makes one node kind in the layout its comment names (the layout of
// syntax/nodes.def, as the parse of those tokens would build it), from
// tokens and nodes the caller has made; verify() (examine/) checks what they
// build in the tests. Syntax that needs more than a few tokens is written as a
// template and parsed instead (syntax/quote.h, src/fragment.h).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "syntax/optional.h"
#include "syntax/str.h"
#include "syntax/tree.h"
#include "syntax/vec.h"

namespace tamblet::build {

// Lifetime: `'` (Joint) ident, both new tokens at `span`.
NodeId lifetime(Tree& tree, Str name, SpanId span);

// `kind`{ Path{ PathSegment{ name } } } with `kind` ExprPath or TypePath: a
// one-word expression or type.
NodeId one_word_path(Tree& tree, NodeKind kind, uint32_t name);

// Bounds: `children` (bounds and their `+` tokens, in order), then the
// children of `then` when given (a written bound list joined on).
NodeId bounds(Tree& tree, const Child* children, size_t n, const Children* then);
// The children as a braced list (the core has no <initializer_list>: a list
// binds to an array), or none: `{}`.
template <size_t N>
NodeId bounds(Tree& tree, const Child (&children)[N], const Children* then = nullptr) {
  return bounds(tree, children, N, then);
}
struct NoChildren {};
inline NodeId bounds(Tree& tree, NoChildren, const Children* then = nullptr) { return bounds(tree, nullptr, 0, then); }

// PredLifetime (`subject` a Lifetime) or PredType (`subject` a type):
// subject `:` Bounds.
NodeId predicate(Tree& tree, NodeId subject, uint32_t colon, NodeId bounds);

// LifetimeParam: Lifetime, without attributes or bounds.
NodeId lifetime_param(Tree& tree, NodeId lifetime);

// WhereClause: `where` alone; predicates are appended after it.
NodeId where_clause(Tree& tree, uint32_t where_keyword);

// Generics: `<` `>`; parameters go between them.
NodeId generics(Tree& tree, uint32_t open_angle, uint32_t close_angle);

// TypeParen: ( Type ), the parentheses new tokens at `span`.
NodeId type_paren(Tree& tree, NodeId type, SpanId span);

// PatIdent: `mut`? ident.
NodeId pat_ident(Tree& tree, Optional<uint32_t> mut, uint32_t name);

// StmtLocal: Attr* `let` Pat `=` Expr `;`, the keyword and punctuation new
// tokens at `span`.
NodeId let_stmt(Tree& tree, const Vec<NodeId>& attrs, NodeId pat, NodeId value, SpanId span);

// Block: `open` `count` children from `stmts` `close`; the braces are a
// matched pair of tokens.
NodeId block(Tree& tree, uint32_t open, const Child* stmts, size_t count, uint32_t close);

// Remaking a node in place (its id, and every parent holding it, stay):
// TypeInfer `_`, and ExprBlock{ Block }.
void become_type_infer(Tree& tree, NodeId n, uint32_t underscore);
void become_expr_block(Tree& tree, NodeId n, NodeId block);

}  // namespace tamblet::build
