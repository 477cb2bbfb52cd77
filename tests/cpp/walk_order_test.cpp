// The order in which VisitMut calls its hooks: the passes rely on it (the
// lifetimes of a signature are numbered in the order they are met).
#include "syntax/walk.h"

#include <gtest/gtest.h>

#include <string>

#include "syntax/vec.h"
#include "tests/cpp/parsed_source.h"

namespace tamblet::testing {
namespace {

// Records every hook call: a node kind when its hook starts, `/` and the kind
// when it ends, an identifier child as `'name`.
class Recorder : public VisitMut {
 public:
  using VisitMut::VisitMut;
  Vec<std::string> calls;

#define NODE(Name, Nesting, Layout, Accessors) \
  void visit_##Name(NodeId n) override { \
    calls.push_back(#Name);             \
    walk_children(n);                   \
    calls.push_back("/" #Name);         \
  }
#include "syntax/nodes.def"
#undef NODE

  void visit_ident(NodeId parent, size_t i) override {
    calls.push_back("'" + std::string(tree().text_of(tree().node(parent).children[i].index)));
  }
};

std::string joined(const Vec<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x + "\n";
  return s;
}

TEST(WalkOrder, HooksRunInSourceOrderDepthFirst) {
  ParsedSource src("fn f<'a, T: Tr>(x: &'a T) -> u8 { let y = m!(z); x.g(y) }");
  NodeId fn = src.item();
  ASSERT_TRUE(fn.valid());
  Recorder r(src.tree);
  r.visit(fn);
  // Identifiers are visited where they stand among a node's children; the
  // macro's arguments (`z`) are raw tokens and never visited.
  const Vec<std::string> want = {
      "Fn",
      "Signature", "'fn", "'f",
      "Generics",
      "LifetimeParam", "Lifetime", "'a", "/Lifetime", "/LifetimeParam",
      "TypeParam", "'T", "Bounds", "TraitBound", "Path", "PathSegment", "'Tr", "/PathSegment", "/Path",
      "/TraitBound", "/Bounds", "/TypeParam",
      "/Generics",
      "FnArg", "PatIdent", "'x", "/PatIdent",
      "TypeRef", "Lifetime", "'a", "/Lifetime", "TypePath", "Path", "PathSegment", "'T", "/PathSegment",
      "/Path", "/TypePath", "/TypeRef", "/FnArg",
      "ReturnType", "TypePath", "Path", "PathSegment", "'u8", "/PathSegment", "/Path", "/TypePath",
      "/ReturnType",
      "/Signature",
      "Block",
      "StmtLocal", "'let", "PatIdent", "'y", "/PatIdent",
      "ExprMacro", "MacroCall", "Path", "PathSegment", "'m", "/PathSegment", "/Path", "/MacroCall",
      "/ExprMacro", "/StmtLocal",
      "StmtExpr", "ExprMethodCall",
      "ExprPath", "Path", "PathSegment", "'x", "/PathSegment", "/Path", "/ExprPath", "'g",
      "ExprPath", "Path", "PathSegment", "'y", "/PathSegment", "/Path", "/ExprPath",
      "/ExprMethodCall", "/StmtExpr",
      "/Block",
      "/Fn",
  };
  EXPECT_EQ(joined(r.calls), joined(want));
}

}  // namespace
}  // namespace tamblet::testing
