// Syntax that every invocation builds alike (the wrapper of a body, the boxed
// future's return type, the forms of the future): built and parsed once per
// process, in a tree of its own, and copied into an invocation's tree the
// first time it is needed there (Tree::memo keeps that copy; the methods
// after clone it). A parse per invocation cost more than all its clones in
// a small trait.
//
// Meant as a function-local static (its initialisation is thread-safe and it
// never changes afterwards, so copying from it is reentrant):
//
//   static const Shape kWrapper([](Tree& t) -> Result<Tree::Kept> { … });
#pragma once
#include <string>

#include "syntax/error.h"
#include "syntax/span.h"
#include "syntax/tree.h"

namespace tamblet {

class Shape {
 public:
  // `build` makes the syntax in an empty tree of the shape's own and returns
  // its node with the marks its users replace.
  using Build = Result<Tree::Kept> (*)(Tree&);
  explicit Shape(Build build);
  Shape(const Shape&) = delete;
  Shape& operator=(const Shape&) = delete;

  // A copy in `tree`: new tokens as built (text, kind, spacing) that all
  // carry `span`, new nodes, and the marks translated to them. An internal
  // error when the build failed.
  Result<Tree::Kept> copy_into(Tree& tree, SpanId span) const;

 private:
  Tree tree_;
  Tree::Kept kept_;
  std::string error_;  // why the build failed; empty when it did not
};

}  // namespace tamblet
