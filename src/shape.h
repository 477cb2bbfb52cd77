// Syntax that every invocation builds alike (the wrapper of a body, the boxed
// future's return type, the forms of the future): built and parsed once per
// process, in a tree of its own, and copied into an invocation's tree the
// first time it is needed there (the invocation's Memo keeps that copy). Every use after
// gets an instance of the kept copy: new nodes only on the way from its root
// to the marks its user replaces, all other nodes shared with the kept copy.
// A parse per invocation costs more than all its copies in a small trait, and
// a full copy per method would be most of the rewriting of a method.
//
// Meant as a function-local static, made the first time it is used (see
// syntax/lazy.h; it never changes afterwards, so copying from it is reentrant):
//
//   static const Lazy<Shape> kWrapper([](Tree& t) -> Result<Kept> { … });
#pragma once

#include "src/memo.h"
#include "syntax/error.h"
#include "syntax/span.h"
#include "syntax/string.h"
#include "syntax/tree.h"
#include "syntax/vec.h"

namespace tamblet {

class Shape {
 public:
  // `build` makes the syntax in an empty tree of the shape's own and returns
  // its node with the marks its users replace.
  using Build = Result<Kept> (*)(Tree&);
  // What a Lazy<Shape> makes one from.
  using Source = Build;
  explicit Shape(Build build);
  Shape(const Shape&) = delete;
  Shape& operator=(const Shape&) = delete;

  // A copy in `tree`: new tokens as built (text, kind, spacing) that all
  // carry `span`, new nodes, and the marks translated to them. An internal
  // error when the build failed.
  Result<Kept> copy_into(Tree& tree, SpanId span) const;

  // The copy kept in `tree` (by `memo`, the tree's), made (at `span`) the
  // first time it is asked for.
  Result<Kept> kept_in(Tree& tree, Memo& memo, SpanId span) const;

  // An instance of `kept` (this shape's kept copy in `tree`) to change at its
  // marks: new copies of the root, of each mark and of every node on the way
  // between them, whose children point to those copies; every other node is
  // the kept copy's own, shared. Nothing may change a shared node: only the
  // nodes returned (root and marks) and the new ones between them are the
  // instance's own. The tokens are shared too.
  Kept instance(Tree& tree, const Kept& kept) const;

  // A whole new copy of `kept` (nodes and tokens) whose tokens carry `span`;
  // their text is the kept copy's.
  Kept copy_at(Tree& tree, const Kept& kept, SpanId span) const;

 private:
  Kept copy_tokens_and_nodes(Tree& tree, SpanId span, uint32_t text_base) const;

  Tree tree_;
  Kept kept_;
  String error_;  // why the build failed; empty when it did not
  // The nodes from the root to each mark (indices into tree_.nodes), and for
  // each node of tree_ its place in that list, or -1.
  Vec<uint32_t> spine_;
  Vec<int32_t> spine_at_;
};

}  // namespace tamblet
