#include "syntax/walk.h"

namespace tamblet {

VisitMut::~VisitMut() = default;

#define NODE(Name) \
  void VisitMut::visit_##Name(NodeId n) { descend_later(n); }
#include "syntax/nodes.def"
#undef NODE

void VisitMut::visit_ident(NodeId parent, size_t i) {
  (void)parent;
  (void)i;
}

bool VisitMut::hook(NodeId n) {
  ++tree_.work;
  later_ = NodeId{};
  switch (tree_.kind(n)) {
#define NODE(Name)     \
  case NodeKind::Name: \
    visit_##Name(n);   \
    break;
#include "syntax/nodes.def"
#undef NODE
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
  const size_t base = pending_.size();
  pending_.push_back({n, 0});
  // Index-based, and the node's child list read again at every step: hooks
  // may replace children (or the node itself) as they go, and nested calls
  // grow pending_ (so no reference into it is held across a hook).
  while (pending_.size() > base) {
    const NodeId cur = pending_.back().node;
    const size_t i = pending_.back().next;
    if (i >= tree_.node(cur).children.size()) {
      pending_.pop_back();
      continue;
    }
    ++pending_.back().next;
    const Child c = tree_.node(cur).children[i];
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
