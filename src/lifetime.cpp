#include "src/lifetime.h"

#include "src/numbered_name.h"
#include "syntax/build.h"
#include "syntax/views.h"

namespace tamblet {

// ---- CollectLifetimes ----

NodeId CollectLifetimes::next_lifetime(SpanId span) {
  NodeId lt = build::lifetime(tree_, NumberedName("life", elided.size()).view(), span);
  elided.push_back(tree_.clone(lt));
  return lt;
}

void CollectLifetimes::visit_lifetime(NodeId owner, size_t index) {
  const LifetimeView lt(tree_, tree_.node(owner).children[index].as_node());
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
  for (size_t i = 0; i < tree_.node(n).children.size(); ++i) {
    Child c = tree_.node(n).children[i];
    if (c.is_node() && is_type(tree_.kind(c.as_node()))) visit(c.as_node());
  }
}

void CollectLifetimes::visit_TypeRef(NodeId n) {
  visit_opt_lifetime(n, 0);
  walk_children(n);
}

void CollectLifetimes::visit_GenericArg(NodeId n) {
  if (NodeView(tree_, n).node_at(0, NodeKind::Lifetime).valid()) visit_lifetime(n, 0);
  walk_children(n);
}

// ---- AddLifetimeToImplTrait ----

void parenthesize_impl_trait(Tree& tree, NodeId owner, size_t index, SpanId span) {
  NodeId inner = NodeView(tree, owner).node_at(index, NodeKind::TypeImpl);
  if (!inner.valid()) return;
  NodeId paren = build::type_paren(tree, inner, span);
  tree.node(owner).children[index] = Child::node(paren);
}

void AddLifetimeToImplTrait::visit_TypeImpl(NodeId n) {
  const auto& kids = tree_.node(n).children;
  if (kids.empty() || !kids[0].is_token()) return walk_children(n);
  SpanId span = tree_.tok(kids[0].index).span;
  NodeId bounds = tree_.find(n, NodeKind::Bounds);
  if (bounds.valid()) {
    NodeId lt = build::lifetime(tree_, "tamblet", span);
    Child inserted[2] = {Child::node(lt)};
    size_t count = 1;
    if (!tree_.node(bounds).children.empty()) {
      inserted[count++] = Child::token(tree_.new_punct('+', Spacing::Alone, span));
    }
    auto& list = tree_.node(bounds).children;
    list.insert(list.begin(), inserted, inserted + count);
  }
  walk_children(n);
}

void AddLifetimeToImplTrait::visit_TypeRef(NodeId n) {
  const TypeRefView ref(tree_, n);
  if (ref.size() >= 2) parenthesize_impl_trait(tree_, n, ref.referent_at(), tree_.tok(ref.amp()).span);
  walk_children(n);
}

void AddLifetimeToImplTrait::visit_TypePtr(NodeId n) {
  // `*` ( `const` | `mut` ) Type: the pointee is the last child.
  const NodeView ptr(tree_, n);
  if (ptr.size() >= 3) parenthesize_impl_trait(tree_, n, ptr.size() - 1, tree_.tok(ptr.token_at(0)).span);
  walk_children(n);
}

void AddLifetimeToImplTrait::visit_TypeFn(NodeId n) {
  NodeId ret = tree_.find(n, NodeKind::ReturnType);
  if (ret.valid() && NodeView(tree_, ret).size() == 3) {
    parenthesize_impl_trait(tree_, ret, 2, tree_.tok(ReturnTypeView(tree_, ret).token_at(0)).span);
  }
  walk_children(n);
}

}  // namespace tamblet
