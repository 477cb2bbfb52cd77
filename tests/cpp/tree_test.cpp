#include "syntax/tree.h"

#include <gtest/gtest.h>

#include "syntax/print.h"

namespace tamblet {
namespace {

TEST(Tree, ResolvedAtGivesOneHandlePerPair) {
  Tree t;
  // Pairs that differ in either span only, and enough of them to grow the
  // index several times.
  Vec<SpanId> handles;
  for (uint32_t location = 0; location < 60; ++location) {
    for (uint32_t resolution = 0; resolution < 60; ++resolution) {
      handles.push_back(t.resolved_at(SpanId::input(location), SpanId::input(resolution)));
    }
  }
  ASSERT_EQ(t.derivations.size(), handles.size());
  size_t i = 0;
  for (uint32_t location = 0; location < 60; ++location) {
    for (uint32_t resolution = 0; resolution < 60; ++resolution, ++i) {
      ASSERT_EQ(handles[i], SpanId::derived(static_cast<uint32_t>(i)));
      EXPECT_EQ(t.derivations[i].location, SpanId::input(location));
      EXPECT_EQ(t.derivations[i].resolution, SpanId::input(resolution));
      EXPECT_EQ(t.resolved_at(SpanId::input(location), SpanId::input(resolution)), handles[i]);
    }
  }
  EXPECT_EQ(t.derivations.size(), handles.size());
  // A derived span resolves again to a new handle, then to the same one.
  const SpanId again = t.resolved_at(handles[5], SpanId::call_site());
  EXPECT_EQ(again, SpanId::derived(static_cast<uint32_t>(handles.size())));
  EXPECT_EQ(t.resolved_at(handles[5], SpanId::call_site()), again);
}

TEST(Tree, CloneCopiesNodesAndSharesTokens) {
  Tree t;
  uint32_t a = t.new_ident("a", SpanId::call_site());
  NodeId inner = t.new_node(NodeKind::PathSegment);
  t.node(inner).children.push_back(Child::token(a));
  NodeId outer = t.new_node(NodeKind::Path);
  t.node(outer).children.push_back(Child::node(inner));
  NodeId copy = t.clone(outer);
  ASSERT_NE(copy, outer);
  NodeId copied_inner = t.node(copy).children[0].as_node();
  EXPECT_NE(copied_inner, inner);
  EXPECT_EQ(t.node(copied_inner).children[0].index, a);
  EXPECT_EQ(render_node(t, copy), "a");
}

// A chain of `depth` nodes, each holding an empty node, a token (at the
// innermost level only) and the next node, then another empty node: the
// first and the last token lie at the bottom, and the searches step over
// the empty nodes on the way down and back up.
TEST(Tree, FirstAndLastTokenFindTheBottomOfDeepChains) {
  for (size_t depth : {1, 2, 23, 24, 25, 26, 60, 200}) {
    Tree t;
    const uint32_t a = t.new_ident("a", SpanId::call_site());
    const uint32_t b = t.new_ident("b", SpanId::call_site());
    NodeId bottom = t.new_node(NodeKind::Path);
    t.node(bottom).children.push_back(Child::node(t.new_node(NodeKind::Path)));
    t.node(bottom).children.push_back(Child::token(a));
    t.node(bottom).children.push_back(Child::token(b));
    t.node(bottom).children.push_back(Child::node(t.new_node(NodeKind::Path)));
    NodeId top = bottom;
    for (size_t k = 1; k < depth; ++k) {
      NodeId up = t.new_node(NodeKind::Path);
      t.node(up).children.push_back(Child::node(t.new_node(NodeKind::Path)));
      t.node(up).children.push_back(Child::node(top));
      t.node(up).children.push_back(Child::node(t.new_node(NodeKind::Path)));
      top = up;
    }
    EXPECT_EQ(t.first_token(top), a) << depth;
    EXPECT_EQ(t.last_token(top), b) << depth;
    // Without tokens the searches come back up through every level.
    t.node(bottom).children.erase(t.node(bottom).children.begin() + 1, t.node(bottom).children.begin() + 3);
    EXPECT_EQ(t.first_token(top), kNoOrigin) << depth;
    EXPECT_EQ(t.last_token(top), kNoOrigin) << depth;
  }
}

// A Generics node from words: `<`, `>`, `,` and `;` are tokens, `'x` a
// lifetime parameter, any other word a type parameter.
NodeId generics_of(Tree& t, std::string_view words) {
  const SpanId cs = SpanId::call_site();
  NodeId g = t.new_node(NodeKind::Generics);
  size_t at = 0;
  while (at < words.size()) {
    size_t end = words.find(' ', at);
    if (end == std::string_view::npos) end = words.size();
    std::string_view w = words.substr(at, end - at);
    at = end + 1;
    Child child;
    if (w == "<" || w == ">" || w == "," || w == ";") {
      child = Child::token(t.new_punct(w[0], Spacing::Alone, cs));
    } else if (w[0] == '\'') {
      NodeId lt = t.new_node(NodeKind::Lifetime);
      t.node(lt).children.push_back(Child::token(t.new_punct('\'', Spacing::Joint, cs)));
      t.node(lt).children.push_back(Child::token(t.new_ident(w.substr(1), cs)));
      NodeId p = t.new_node(NodeKind::LifetimeParam);
      t.node(p).children.push_back(Child::node(lt));
      child = Child::node(p);
    } else {
      NodeId p = t.new_node(NodeKind::TypeParam);
      t.node(p).children.push_back(Child::token(t.new_ident(w, cs)));
      child = Child::node(p);
    }
    t.node(g).children.push_back(child);
  }
  return g;
}

// Printing gives back the list as it is, in any order and with any
// separators missing: nothing is moved and no token is made.
class GenericsPrint : public ::testing::TestWithParam<const char*> {};

TEST_P(GenericsPrint, GivesBackTheListAsItIs) {
  Tree t;
  NodeId g = generics_of(t, GetParam());
  const size_t tokens = t.tokens.size();
  EXPECT_EQ(render_node(t, g), GetParam());
  EXPECT_EQ(t.tokens.size(), tokens);
  NodeId sig = t.new_node(NodeKind::Signature);
  t.node(sig).children.push_back(Child::token(t.new_ident("fn", SpanId::call_site())));
  t.node(sig).children.push_back(Child::node(g));
  t.node(sig).children.push_back(Child::token(t.new_ident("end", SpanId::call_site())));
  EXPECT_EQ(render_node(t, sig), std::string("fn ") + GetParam() + " end");
}

INSTANTIATE_TEST_SUITE_P(Print, GenericsPrint,
                         ::testing::Values("< T , 'a >", "< 'a T >", "< 'a , U , 'b , T >", "; < 'a >",
                                           "< 'a > T", "< >"));

}  // namespace
}  // namespace tamblet
