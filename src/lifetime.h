// Walks over a method's argument types: naming elided lifetimes, and bounding
// `impl Trait` argument types by the future's lifetime.
#pragma once
#include <stddef.h>

#include "syntax/str.h"
#include "syntax/vec.h"
#include "syntax/walk.h"

namespace tamblet {

// Names every elided lifetime it reaches `'life0`, `'life1`, … in source order,
// writing the name into the tree, and records every named lifetime it reaches.
//
// Run it over a receiver (visit the Receiver node) or over an argument type.
// It reaches the lifetime slot of reference types and of a `&self` receiver
// and lifetime generic arguments at any depth (qualified paths, `impl`/`dyn`
// trait bounds, fn pointers, `Fn(..) -> ..`); it does not reach lifetime
// bounds such as `dyn Trait + '_`, `for<'a>` binders, `use<..>` lists, or the
// tokens of macros. One collector serves one signature.
class CollectLifetimes : public VisitMut {
 public:
  explicit CollectLifetimes(Tree& tree) : VisitMut(tree) {}

  // The lifetimes this collector created, in creation order (Lifetime nodes
  // of their own, not the ones placed in the tree).
  Vec<NodeId> elided;
  // Copies of every named lifetime met (everything but `'_`), in walk order,
  // duplicates and `'static` included. (`explicit` is a C++ keyword.)
  Vec<NodeId> explicit_;

  // Creates `'life<N>` with N = elided.size(), carrying `span`; appends a copy
  // to `elided` and returns the lifetime for the tree.
  NodeId next_lifetime(SpanId span);
  // Examines the Lifetime node that is child `index` of `owner`: `'_` is
  // replaced there by a new name with the span of the `'_`; any other
  // lifetime is recorded in `explicit_`.
  void visit_lifetime(NodeId owner, size_t index);
  // Examines the optional lifetime slot after the `&` token that is child
  // `amp` of `owner`: an empty slot gets a new name with the span of the `&`
  // (inserted right after it); a present lifetime goes to visit_lifetime.
  void visit_opt_lifetime(NodeId owner, size_t amp);

  // `&self` forms: only the lifetime slot. Other receivers: their type.
  void visit_Receiver(NodeId n) override;
  // The lifetime slot first, then the referenced type.
  void visit_TypeRef(NodeId n) override;
  // A lifetime argument is examined; then the argument's default walk.
  void visit_GenericArg(NodeId n) override;
};

// Gives every `impl Trait` type it reaches the first bound `'tamblet`, so
// `impl A + B` becomes `impl 'tamblet + A + B`; the lifetime and the `+` after
// it carry the span of `impl`. An `impl Trait` standing directly after `&`,
// `*const`/`*mut` or the `->` of a fn pointer is wrapped in parentheses first.
// Expressions inside types (array lengths, const arguments) are not entered.
// Stateless; the bound is added again on every run over the same type.
class AddLifetimeToImplTrait : public VisitMut {
 public:
  explicit AddLifetimeToImplTrait(Tree& tree) : VisitMut(tree, Routed::Exprs) {}

  void visit_TypeImpl(NodeId n) override;
  // Parentheses with the span of `&`.
  void visit_TypeRef(NodeId n) override;
  // Parentheses with the span of `*`.
  void visit_TypePtr(NodeId n) override;
  // Parentheses around a written return type, with the span of the `-` of `->`.
  void visit_TypeFn(NodeId n) override;

  // Expressions stop the walk.
  void visit_family(NodeId) override {}
};

// If child `index` of `owner` is an `impl Trait` type, replaces it by a
// parenthesized type around it whose parentheses carry `span`. Any other type
// is left alone; the lifetime is not added here.
void parenthesize_impl_trait(Tree& tree, NodeId owner, size_t index, SpanId span);

}  // namespace tamblet
