// The mutable walker: one overridable hook per node kind.
//
// Every default hook calls walk_children(), which visits the node's children in
// source order (the order of nodes.def): child nodes through visit(), identifier
// tokens that are direct children through visit_ident(). Raw token trees (macro
// arguments, Verbatim members) are never entered: macros are not expanded.
//
// An override does its work and then calls walk_children(n) to go deeper, or
// leaves it out to prune. Replacement: a hook may overwrite the node it was
// given in place (same NodeId, new kind and children, e.g. through
// Tree::node(n) = …); the walk continues into whatever the node holds when
// walk_children(n) runs, so a replacement is walked exactly when the hook calls
// walk_children after replacing.
#pragma once
#include <cstddef>

#include "syntax/tree.h"

namespace tamblet {

// Walks deeper than this many nested nodes stop descending (the parser's own
// depth bound keeps real trees far below it).
inline constexpr int kMaxWalkDepth = 20000;

class VisitMut {
 public:
  explicit VisitMut(Tree& tree) : tree_(tree) {}
  virtual ~VisitMut() = default;

  // Dispatches to visit_<Kind>.
  void visit(NodeId n);

#define NODE(Name) virtual void visit_##Name(NodeId n) { walk_children(n); }
#include "syntax/nodes.def"
#undef NODE

  // An identifier token that is the i-th child of `parent`.
  virtual void visit_ident(NodeId parent, size_t i) { (void)parent; (void)i; }

  // Visits the children of n in source order.
  void walk_children(NodeId n);

  Tree& tree() { return tree_; }

 protected:
  Tree& tree_;

 private:
  int depth_ = 0;
};

}  // namespace tamblet
