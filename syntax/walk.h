// The mutable walker: one overridable hook per node kind (or one for a whole
// family, see VisitMut::Routed).
//
// Every default hook goes on into the node's children, in source order (the
// order of nodes.def): child nodes through their hooks, identifier tokens that
// are direct children through visit_ident(). Raw token trees (macro
// arguments, Verbatim members) are never entered: macros are not expanded.
//
// The default descent costs no stack: a default hook only marks its node, and
// the walk loop takes the node's children onto an explicit stack. Long chains
// (operators, method calls, else-if, prefix operators) nest the tree once per
// link, and a walk over them must not recurse per link. Only an override that
// calls walk_children() recurses, for the nodes of its own kind. (So an
// override that calls a default hook, `VisitMut::visit_Fn(n)`, has the
// children walked after it returns; walk_children(n) walks them on the spot.)
//
// An override does its work and then calls walk_children(n) to go deeper, or
// leaves it out to prune. Replacement: a hook may overwrite the node it was
// given in place (same NodeId, new kind and children, e.g. through
// Tree::node(n) = …); the walk continues into whatever the node holds when
// walk_children(n) runs, so a replacement is walked exactly when the hook calls
// walk_children after replacing.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "syntax/tree.h"
#include "syntax/vec.h"

namespace tamblet {

// Overrides that call walk_children() nested deeper than this stop
// descending (the parser's nesting bounds keep real trees far below it).
inline constexpr int kMaxWalkDepth = 20000;

class VisitMut {
 public:
  // A visitor that treats every kind of a family alike (every expression,
  // every item) has the hooks of that family's kinds go to visit_family()
  // instead of their own: one override instead of one per kind, each a
  // function of its own for the compiler to build in every visitor.
  enum class Routed : uint8_t { None, Exprs, Items };

  explicit VisitMut(Tree& tree, Routed routed = Routed::None) : tree_(tree), routed_(routed) {}
  // Not virtual: a visitor is never deleted through a VisitMut*, and a
  // virtual destructor would bring a deleting one, which calls the C++
  // runtime's operator delete.
  ~VisitMut() = default;

  // Dispatches to visit_<Kind>.
  void visit(NodeId n);

  // The default hooks (descend) are defined in walk.cpp, and so is the
  // table of virtual functions: a unit that defines a visitor does not
  // compile the hundred-odd defaults again.
#define NODE(Name, Nesting, Layout, Accessors) virtual void visit_##Name(NodeId n);
#include "syntax/nodes.def"
#undef NODE

  // An identifier token that is the i-th child of `parent`.
  virtual void visit_ident(NodeId parent, size_t i);

  // The hook of every kind of the routed family (the default descends).
  virtual void visit_family(NodeId n);

  // Visits the children of n in source order, before returning.
  void walk_children(NodeId n);

  Tree& tree() { return tree_; }

 protected:
  Tree& tree_;

 private:
  // What a default hook does: its node's children are walked once it returns.
  void descend_later(NodeId n) { later_ = n; }
  // Runs the hook of n; true when it asked for the default descent.
  bool hook(NodeId n);

  struct Pending {
    NodeId node;
    size_t next;  // index of the next child to visit
  };
  static constexpr size_t kPendingStart = 64;
  // Shared by the nested walk_children() calls: each works above the part
  // that its callers hold.
  Vec<Pending> pending_;
  NodeId later_;
  int depth_ = 0;
  Routed routed_;
};

}  // namespace tamblet
