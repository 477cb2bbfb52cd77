#include "syntax/walk.h"

namespace tamblet {


#define NODE(Name, Nesting, Layout, Accessors) \
  void VisitMut::visit_##Name(NodeId n) { descend_later(n); }
#include "syntax/nodes.def"
#undef NODE

void VisitMut::visit_ident(NodeId parent, size_t i) {
  (void)parent;
  (void)i;
}

void VisitMut::visit_family(NodeId n) { descend_later(n); }

namespace {

// The family a visitor may route each kind by (see VisitMut::Routed).
constexpr VisitMut::Routed kRoutedBy[] = {
#define NODE(Name, Nesting, Layout, Accessors) VisitMut::Routed::None,
#define EXPR_NODE(Name, Nesting, Layout, Accessors) VisitMut::Routed::Exprs,
#define ITEM_NODE(Name, Nesting, Layout, Accessors) VisitMut::Routed::Items,
#include "syntax/nodes.def"
#undef NODE
};

}  // namespace

bool VisitMut::hook(NodeId n) {
  ++tree_.work;
  later_ = NodeId{};
  const NodeKind kind = tree_.kind(n);
  const auto k = static_cast<size_t>(kind);
  if (routed_ != Routed::None && k < sizeof(kRoutedBy) / sizeof(kRoutedBy[0]) && kRoutedBy[k] == routed_) {
    visit_family(n);
  } else {
    switch (kind) {
#define NODE(Name, Nesting, Layout, Accessors) \
  case NodeKind::Name:                         \
    visit_##Name(n);                           \
    break;
#include "syntax/nodes.def"
#undef NODE
    }
  }
  // Only the node's own hook may ask: a hook that replaced the node's
  // children asks for the node, never for another one.
  bool asked = later_ == n;
  later_ = NodeId{};
  return asked;
}

void VisitMut::visit(NodeId n) {
  if (hook(n)) walk_children(n);
}

void VisitMut::walk_children(NodeId n) {
  if (depth_ >= kMaxWalkDepth) return;
  ++depth_;
  // Most visitors walk a method or two: room for a typical depth at once
  // instead of growing the stack one doubling at a time in every visitor.
  if (pending_.capacity() == 0) pending_.reserve(kPendingStart);
  const size_t base = pending_.size();
  pending_.push_back({n, 0});
  // Index-based, and the node's child list read again at every step: hooks
  // may replace children (or the node itself) as they go, and nested calls
  // grow pending_ (so no reference into it is held across a hook).
  while (pending_.size() > base) {
    Pending& top = pending_[pending_.size() - 1];
    const NodeId cur = top.node;
    const size_t i = top.next;
    const Children& kids = tree_.node(cur).children;
    if (i >= kids.size()) {
      pending_.pop_back();
      continue;
    }
    ++top.next;
    const Child c = kids[i];
    ++tree_.work;
    if (c.is_node()) {
      if (hook(c.as_node())) pending_.push_back({c.as_node(), 0});
    } else if (c.is_token() && tree_.tok(c.index).kind == TokKind::Ident) {
      visit_ident(cur, i);
    }
  }
  --depth_;
}

}  // namespace tamblet
