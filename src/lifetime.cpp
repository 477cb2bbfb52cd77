#include "src/lifetime.h"

#include <string>

namespace tamblet {

std::string_view lifetime_name(const Tree& tree, NodeId lifetime) {
  // The identifier follows the apostrophe, which a macro's `$l:lifetime`
  // fragment puts after its invisible group's opening delimiter.
  const auto& kids = tree.node(lifetime).children;
  size_t name = kids.size() == 4 ? 2 : 1;
  if (kids.size() <= name || !kids[name].is_token()) return {};
  return tree.text_of(kids[name].index);
}

NodeId make_lifetime(Tree& tree, std::string_view name, SpanId span) {
  NodeId lt = tree.new_node(NodeKind::Lifetime);
  uint32_t apostrophe = tree.new_punct('\'', Spacing::Joint, span);
  uint32_t ident = tree.new_ident(name, span);
  tree.node(lt).children = {Child::token(apostrophe), Child::token(ident)};
  return lt;
}

// ---- CollectLifetimes ----

NodeId CollectLifetimes::next_lifetime(SpanId span) {
  std::string name = "life" + std::to_string(elided.size());
  NodeId lt = make_lifetime(tree_, name, span);
  elided.push_back(tree_.clone(lt));
  return lt;
}

void CollectLifetimes::visit_lifetime(NodeId owner, size_t index) {
  NodeId lt = tree_.node(owner).children[index].as_node();
  if (lifetime_name(tree_, lt) == "_") {
    SpanId span = tree_.tok(tree_.node(lt).children[0].index).span;
    NodeId named = next_lifetime(span);
    tree_.node(owner).children[index] = Child::node(named);
  } else {
    explicit_.push_back(tree_.clone(lt));
  }
}

void CollectLifetimes::visit_opt_lifetime(NodeId owner, size_t amp) {
  auto& kids = tree_.node(owner).children;
  size_t slot = amp + 1;
  if (slot < kids.size() && kids[slot].is_node() &&
      tree_.kind(kids[slot].as_node()) == NodeKind::Lifetime) {
    visit_lifetime(owner, slot);
    return;
  }
  SpanId span = tree_.tok(kids[amp].index).span;
  NodeId named = next_lifetime(span);
  auto& slots = tree_.node(owner).children;  // next_lifetime adds nodes, not children
  slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(slot), Child::node(named));
}

void CollectLifetimes::visit_Receiver(NodeId n) {
  int amp = tree_.find_token(n, "&");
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
  const auto& kids = tree_.node(n).children;
  if (!kids.empty() && kids[0].is_node() && tree_.kind(kids[0].as_node()) == NodeKind::Lifetime) {
    visit_lifetime(n, 0);
  }
  walk_children(n);
}

// ---- AddLifetimeToImplTrait ----

void parenthesize_impl_trait(Tree& tree, NodeId owner, size_t index, SpanId span) {
  Child inner = tree.node(owner).children[index];
  if (!inner.is_node() || tree.kind(inner.as_node()) != NodeKind::TypeImpl) return;
  NodeId paren = tree.new_node(NodeKind::TypeParen);
  uint32_t open = tree.new_open(Delim::Paren, span);
  uint32_t close = tree.new_close(Delim::Paren, span, open);
  tree.node(paren).children = {Child::token(open), inner, Child::token(close)};
  tree.node(owner).children[index] = Child::node(paren);
}

void AddLifetimeToImplTrait::visit_TypeImpl(NodeId n) {
  const auto& kids = tree_.node(n).children;
  if (kids.empty() || !kids[0].is_token()) return walk_children(n);
  SpanId span = tree_.tok(kids[0].index).span;
  NodeId bounds = tree_.find(n, NodeKind::Bounds);
  if (bounds.valid()) {
    NodeId lt = make_lifetime(tree_, "tamblet", span);
    std::vector<Child> inserted{Child::node(lt)};
    if (!tree_.node(bounds).children.empty()) {
      inserted.push_back(Child::token(tree_.new_punct('+', Spacing::Alone, span)));
    }
    auto& list = tree_.node(bounds).children;
    list.insert(list.begin(), inserted.begin(), inserted.end());
  }
  walk_children(n);
}

namespace {

// Index of the last child of n, which is the inner type of `&T` and `*const T`.
size_t last_child(const Tree& tree, NodeId n) { return tree.node(n).children.size() - 1; }

}  // namespace

void AddLifetimeToImplTrait::visit_TypeRef(NodeId n) {
  const auto& kids = tree_.node(n).children;
  if (kids.size() >= 2) {
    parenthesize_impl_trait(tree_, n, last_child(tree_, n), tree_.tok(kids[0].index).span);
  }
  walk_children(n);
}

void AddLifetimeToImplTrait::visit_TypePtr(NodeId n) {
  const auto& kids = tree_.node(n).children;
  if (kids.size() >= 3) {
    parenthesize_impl_trait(tree_, n, last_child(tree_, n), tree_.tok(kids[0].index).span);
  }
  walk_children(n);
}

void AddLifetimeToImplTrait::visit_TypeFn(NodeId n) {
  NodeId ret = tree_.find(n, NodeKind::ReturnType);
  if (ret.valid() && tree_.node(ret).children.size() == 3) {
    parenthesize_impl_trait(tree_, ret, 2, tree_.tok(tree_.node(ret).children[0].index).span);
  }
  walk_children(n);
}

}  // namespace tamblet
