#include "src/context.h"

#include <gtest/gtest.h>

#include <string>

#include "src/lifetime.h"
#include "syntax/vec.h"
#include "tests/cpp/parsed_source.h"
#include "syntax/views.h"

namespace tamblet {
namespace {

using testing::ParsedSource;

// The names of the surrounding lifetime parameters yielded for a method,
// given the item text and the method's signature text in one source.
struct LifetimesCase {
  const char* item;    // a trait or impl; its first member is the method
  Vec<std::string> yielded;
};
void PrintTo(const LifetimesCase& c, std::ostream* os) { *os << c.item; }

// The explicit lifetimes of the first method's arguments, as the signature
// rewriting gathers them.
Vec<NodeId> explicit_lifetimes(Tree& tree, NodeId fn) {
  NodeId sig = tree.find(fn, NodeKind::Signature);
  CollectLifetimes collector(tree);
  for (const Child& c : tree.node(sig).children) {
    if (!c.is_node()) continue;
    if (tree.kind(c.as_node()) == NodeKind::Receiver) collector.visit(c.as_node());
    if (tree.kind(c.as_node()) == NodeKind::FnArg) {
      collector.visit(tree.node(c.as_node()).children.back().as_node());
    }
  }
  return collector.explicit_;
}

Context context_of(const Tree& tree, NodeId item, const IdentSet* set) {
  NodeId generics = tree.find(item, NodeKind::Generics);
  if (tree.kind(item) == NodeKind::Trait) {
    return Context::of_trait(generics, tree.find(item, NodeKind::Bounds));
  }
  return Context::of_impl(generics, set);
}

class LifetimesTest : public ::testing::TestWithParam<LifetimesCase> {};

TEST_P(LifetimesTest, YieldsUsedParametersInDeclarationOrder) {
  ParsedSource src(GetParam().item);
  NodeId item = src.item();
  ASSERT_TRUE(item.valid());
  NodeId fn = src.tree.find(item, NodeKind::Fn);
  ASSERT_TRUE(fn.valid());
  IdentSet set;
  Context context = context_of(src.tree, item, &set);
  Vec<NodeId> used = explicit_lifetimes(src.tree, fn);
  Vec<std::string> got;
  for (NodeId param : lifetimes(src.tree, context, used)) {
    ASSERT_EQ(src.tree.kind(param), NodeKind::LifetimeParam);
    got.emplace_back(LifetimeView(src.tree, src.tree.find(param, NodeKind::Lifetime)).name());
  }
  EXPECT_EQ(got, GetParam().yielded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LifetimesTest,
    ::testing::Values(
        LifetimesCase{"impl Trait for X { fn f(&self, x: &'a u8) {} }", {}},
        LifetimesCase{"trait Tr { fn f(&self, x: &'a u8); }", {}},
        LifetimesCase{"impl<'b, 'a> Trait<'a, 'b> for X { fn f(&self, x: &'a u8, y: &'b u8) {} }",
                      {"b", "a"}},
        LifetimesCase{"impl<'a, T, const N: usize> Trait for X<'a, T, N> { fn f(x: &'a T) {} }", {"a"}},
        // The self type's use does not count; the signature's does.
        LifetimesCase{"impl<'a, 'b> Trait for X<'a, 'b> { fn f(x: &'b u8) {} }", {"b"}},
        // Each declaration at most once, with its bounds and attributes.
        LifetimesCase{"trait Tr<'x, #[a] 'y: 'x> { fn f(a: &'y u8, b: &'y u8, c: Foo<'x, 'y>); }",
                      {"x", "y"}},
        // A name declared twice: both declarations, among the others in order.
        LifetimesCase{"trait Tr<'b, 'c, 'a, 'b> { fn f(x: &'b u8, y: &'a u8, z: &'c u8); }",
                      {"b", "c", "a", "b"}},
        // The method's own parameters are not the context's.
        LifetimesCase{"impl<'a> Trait for X { fn f<'m>(&'m self) {} }", {}}));

TEST(IdentSet, HoldsEachNameOnceAtItsFirstPosition) {
  IdentSet set{"a", "b", "a"};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_EQ(set.insert("b"), std::make_pair(uint32_t{1}, false));
  EXPECT_EQ(set.insert("c"), std::make_pair(uint32_t{2}, true));
  EXPECT_EQ(set.find("c"), 2u);
  EXPECT_EQ(set.count(""), 0u);
  EXPECT_EQ(set.insert(""), std::make_pair(uint32_t{3}, true));
  EXPECT_EQ(set.count(""), 1u);
  EXPECT_EQ(set.find("ab"), kNoIndex);
  // The set keeps its own copy of each name.
  std::string name = "d";
  set.insert(name);
  name = "e";
  EXPECT_EQ(set.count("d"), 1u);
  EXPECT_EQ(set.count("e"), 0u);
}

TEST(Context, CopiesReferToTheSameHeaderAndSet) {
  ParsedSource src("impl<'a> Trait<'a> for X { type Fut = impl Future; fn f(&'a self) {} }");
  NodeId item = src.item();
  ASSERT_TRUE(item.valid());
  IdentSet set;
  Context context = context_of(src.tree, item, &set);
  set.insert("Fut");  // filled by the expansion before the first method
  Context copy = context;
  ASSERT_NE(copy.as_impl(), nullptr);
  EXPECT_EQ(copy.as_trait(), nullptr);
  EXPECT_EQ(copy.impl.associated_type_impl_traits, &set);
  EXPECT_EQ(copy.impl.associated_type_impl_traits->count(std::string_view("Fut")), 1u);
  EXPECT_EQ(copy.impl.associated_type_impl_traits->count(std::string_view("Other")), 0u);
  NodeId fn = src.tree.find(item, NodeKind::Fn);
  Vec<NodeId> used = explicit_lifetimes(src.tree, fn);
  EXPECT_EQ(lifetimes(src.tree, copy, used), lifetimes(src.tree, context, used));
  EXPECT_EQ(lifetimes(src.tree, copy, used).size(), 1u);
}

}  // namespace
}  // namespace tamblet
