// Questions about `self` and `Self` in a method, and the renaming of `self`
// to `__self` in a body that moves into a future.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "syntax/optional.h"
#include "syntax/walk.h"

namespace tamblet {

// Nested items are their own scope, so the analyses below never look inside
// them (except where stated): the hook of every kind of the item family
// (nodes.def), and of Verbatim, which can hold an unparsed item, goes to
// nested_item() instead of walking on.

// Finds a receiver or a path starting with `Self` (in a type, an expression, or
// a path pattern), or `Self` in the tokens of a macro whose tokens contain no
// `fn`. Struct literals, struct and tuple-struct patterns, trait-bound paths
// and attribute paths are not compared, only walked for generic arguments.
// Nested items are not entered, except the item macros that ReplaceSelf
// enters (`macro_rules!`, `select!`), whose tokens count like any macro's.
class HasSelf : public VisitMut {
 public:
  explicit HasSelf(Tree& tree) : VisitMut(tree, Routed::Items) {}

  bool found = false;  // only ever goes from false to true

  void visit_Receiver(NodeId n) override;
  void visit_TypePath(NodeId n) override;
  void visit_ExprPath(NodeId n) override;
  void visit_PatPath(NodeId n) override;
  void visit_MacroCall(NodeId n) override;
  // Of the nested items, only those item macros are searched.
  void nested_item(NodeId n);
  void visit_Verbatim(NodeId n) override { nested_item(n); }
  void visit_family(NodeId n) override { nested_item(n); }
};

// Records the `mut` of the last binding written `mut x`, `ref mut x` or
// `mut x @ p` (a `&mut` reference pattern is not a binding's `mut`).
class HasMutPat : public VisitMut {
 public:
  explicit HasMutPat(Tree& tree) : VisitMut(tree) {}

  // A new `mut` keyword token with the span of the binding's `mut`.
  Optional<uint32_t> mut_token;

  // A `mut` binding is recorded and its `@` subpattern is not walked.
  void visit_PatIdent(NodeId n) override;
};

// Renames `self` to `__self` (each new identifier located at the `self` it
// replaces, see receiver_name_span) in a block: in one-segment paths, in other identifier
// positions, and in the tokens of macros whose tokens contain no `fn`. Paths
// of two or more segments (`self::util`), `Self`, and nested items are left
// alone, except `macro_rules!` and `select!` item macros, whose tokens are
// renamed like any macro's.
class ReplaceSelf : public VisitMut {
 public:
  explicit ReplaceSelf(Tree& tree) : VisitMut(tree, Routed::Items) {}

  void visit_ident(NodeId parent, size_t i) override;
  void visit_Path(NodeId n) override;
  void visit_MacroCall(NodeId n) override;
  // Of the nested items, only the item macros above are entered.
  void nested_item(NodeId n);
  void visit_Verbatim(NodeId n) override { nested_item(n); }
  void visit_family(NodeId n) override { nested_item(n); }
};

// Whether a Signature node has a receiver or mentions `Self` anywhere (its
// generics and where clause and return type included).
bool has_self_in_sig(Tree& tree, NodeId signature);
// Whether a Block mentions `Self` (the receiver's `self` does not count).
bool has_self_in_block(Tree& tree, NodeId block);

// A token stream is the token range [begin, end) of the tree: a sequence of
// whole token trees, such as the contents of a macro's group.
//
// Whether the identifier `Self` occurs at any depth; literals never match.
bool has_self_in_token_stream(const Tree& tree, uint32_t begin, uint32_t end);
// Whether the identifier `fn` occurs at any depth.
bool contains_fn(const Tree& tree, uint32_t begin, uint32_t end);

// The `mut` of the last `mut` binding of a pattern, as a new keyword token
// with its span; nothing when no binding has `mut`.
Optional<uint32_t> mut_pat(Tree& tree, NodeId pat);

// The span of a `__self` that stands for the `self` at `self_span`: located
// there, resolved at the mixed site. The user's own names never meet it then:
// an argument or a local the user calls `__self` keeps its meaning, and the
// receiver stays the receiver.
SpanId receiver_name_span(Tree& tree, SpanId self_span);

// If token `ident` is the identifier `self`, points it at a new identifier
// `__self` located at its span (see receiver_name_span) and returns true;
// otherwise returns false.
bool prepend_underscore_to_self(Tree& tree, uint32_t& ident);

// Renames every `self` identifier at any depth in the contents of the raw
// group whose Open token is `group`, except a `self` directly followed by `::`
// (a module path such as `self::helper()`). When something was renamed,
// `group` is pointed at a new contiguous group (its own delimiters keep their
// spans) and the result is true; otherwise nothing changes, not even token
// indices.
bool visit_token_stream(Tree& tree, uint32_t& group);
// Appends to the tree, as one contiguous run, the stream [begin, end) with
// every such `self` renamed; sets `changed` when it renamed something. In a stream
// that changed, every group at its top level is rebuilt with the old group's
// delimiter and whole-group span on both delimiters; a stream that did not
// change is copied as it was.
void visit_token_stream_impl(Tree& tree, uint32_t begin, uint32_t end, bool& changed);

}  // namespace tamblet
