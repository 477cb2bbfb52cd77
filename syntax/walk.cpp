#include "syntax/walk.h"

namespace tamblet {

void VisitMut::visit(NodeId n) {
  if (depth_ >= kMaxWalkDepth) return;
  ++depth_;
  ++tree_.work;
  switch (tree_.kind(n)) {
#define NODE(Name)     \
  case NodeKind::Name: \
    visit_##Name(n);   \
    break;
#include "syntax/nodes.def"
#undef NODE
  }
  --depth_;
}

void VisitMut::walk_children(NodeId n) {
  // Index-based: hooks may replace children (or the node itself) as they go.
  for (size_t i = 0; i < tree_.node(n).children.size(); ++i) {
    Child c = tree_.node(n).children[i];
    ++tree_.work;
    if (c.is_node()) {
      visit(c.as_node());
    } else if (c.is_token() && tree_.tok(c.index).kind == TokKind::Ident) {
      visit_ident(n, i);
    }
  }
}

}  // namespace tamblet
