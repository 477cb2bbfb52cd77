/*
 * Rewrites lifetimes in a method's argument types directly in the syntax tree, in two independent
 * walks. The first turns each elided lifetime it reaches into a numbered name and keeps separate
 * clones of the created and the already named ones, so its two lists build up over every visit
 * made with the same collector. The second puts a fixed lifetime in front of the bounds of `impl`
 * types, adding parentheses where the longer bound list would otherwise be ambiguous.
 */
#include "src/lifetime.h"

#include "src/numbered_name.h"
#include "syntax/build.h"
#include "syntax/views.h"

namespace tamblet {

// ---- CollectLifetimes ----

NodeId CollectLifetimes::next_lifetime(SpanId span) {
  // The number is the list's size before the push: with two names recorded, the next is `'life2`.
  // Pushing anything else to `elided` would skip a number, and clearing it would repeat names.
  NodeId lt = build::lifetime(tree_, NumberedName("life", elided.size()).view(), span);
  elided.push_back(tree_.clone(lt));
  return lt;
}

void CollectLifetimes::visit_lifetime(NodeId owner, size_t index) {
  const LifetimeView lt(tree_, NodeView(tree_, owner).node_at(index));
  if (lt.name() == "_") {
    SpanId span = tree_.tok(lt.apostrophe()).span;
    NodeId named = next_lifetime(span);
    tree_.node(owner).children[index] = Child::node(named);
  } else {
    explicit_.push_back(tree_.clone(lt.id()));
  }
}

void CollectLifetimes::visit_opt_lifetime(NodeId owner, size_t amp) {
  const NodeView o(tree_, owner);
  size_t slot = amp + 1;
  if (o.node_at(slot, NodeKind::Lifetime).valid()) {
    visit_lifetime(owner, slot);
    return;
  }
  SpanId span = tree_.tok(o.token_at(amp)).span;
  NodeId named = next_lifetime(span);
  // Everything from the slot on shifts right by one: `&mut T` with children `&`, `mut`, `T`
  // becomes `&`, `'life0`, `mut`, `T`.
  auto& slots = tree_.node(owner).children;  // next_lifetime adds nodes, not children
  slots.insert(slots.begin() + static_cast<ptrdiff_t>(slot), Child::node(named));
}

void CollectLifetimes::visit_Receiver(NodeId n) {
  int amp = ReceiverView(tree_, n).amp_at();
  if (amp >= 0) {
    visit_opt_lifetime(n, static_cast<size_t>(amp));
    return;
  }
  // `self: Type` is walked like an argument type; `self` and `mut self` have
  // no written type, and their implied `Self` holds no lifetime.
  if (NodeId type = ReceiverView(tree_, n).type(); type.valid()) visit(type);
}

void CollectLifetimes::visit_TypeRef(NodeId n) {
  // Naming the slot before walking on gives the outer reference the lower number: `&Foo<'_>`
  // becomes `&'life0 Foo<'life1>`.
  visit_opt_lifetime(n, 0);
  walk_children(n);
}

void CollectLifetimes::visit_GenericArg(NodeId n) {
  if (NodeView(tree_, n).node_at(0, NodeKind::Lifetime).valid()) visit_lifetime(n, 0);
  walk_children(n);
}

// ---- AddLifetimeToImplTrait ----

void parenthesize_impl_trait(Tree& tree, NodeId owner, size_t index, SpanId span) {
  // The kind filter yields an invalid node for any other type, so an `impl` already in parentheses
  // is not wrapped twice.
  NodeId inner = NodeView(tree, owner).node_at(index, NodeKind::TypeImpl);
  if (!inner.valid()) return;
  NodeId paren = build::type_paren(tree, inner, span);
  tree.node(owner).children[index] = Child::node(paren);
}

void AddLifetimeToImplTrait::visit_TypeImpl(NodeId n) {
  const TypeImplView impl(tree_, n);
  const uint32_t keyword = impl.impl_keyword();
  if (keyword == kNoOrigin) return walk_children(n);
  SpanId span = tree_.tok(keyword).span;
  NodeId bounds = impl.bounds();
  if (bounds.valid()) {
    NodeId lt = build::lifetime(tree_, "tamblet", span);
    Child inserted[2] = {Child::node(lt)};
    size_t count = 1;
    // With no bounds present only the lifetime goes in, since a `+` would have nothing to join;
    // `impl A` gets both entries and becomes `impl 'tamblet + A`.
    if (BoundsView(tree_, bounds).size() != 0) {
      inserted[count++] = Child::token(tree_.new_punct('+', Spacing::Alone, span));
    }
    auto& list = tree_.node(bounds).children;
    list.insert(list.begin(), inserted, inserted + count);
  }
  // Continues into the bounds, so an `impl` nested in one, as in `impl Iterator<Item = impl B>`,
  // gets its own lifetime.
  walk_children(n);
}

void AddLifetimeToImplTrait::visit_TypeRef(NodeId n) {
  const TypeRefView ref(tree_, n);
  // `&impl A` becomes `&(impl A)` here, and the walk below then adds the bound inside: `&(impl
  // 'tamblet + A)`. Without the parentheses, Rust rejects the `+` after `&` as ambiguous.
  if (ref.size() >= 2) parenthesize_impl_trait(tree_, n, ref.referent_at(), tree_.tok(ref.amp()).span);
  walk_children(n);
}

void AddLifetimeToImplTrait::visit_TypePtr(NodeId n) {
  const TypePtrView ptr(tree_, n);
  if (int at = ptr.pointee_at(); at >= 0) {
    parenthesize_impl_trait(tree_, n, static_cast<size_t>(at), tree_.tok(ptr.star()).span);
  }
  walk_children(n);
}

void AddLifetimeToImplTrait::visit_TypeFn(NodeId n) {
  NodeId ret = tree_.find(n, NodeKind::ReturnType);
  if (!ret.valid()) return walk_children(n);
  const ReturnTypeView r(tree_, ret);
  if (int at = r.type_at(); at >= 0) {
    // The type is a child of the ReturnType node, not of the fn pointer, so `ret` is the owner
    // whose slot is replaced.
    parenthesize_impl_trait(tree_, ret, static_cast<size_t>(at), tree_.tok(r.arrow_start()).span);
  }
  walk_children(n);
}

}  // namespace tamblet
