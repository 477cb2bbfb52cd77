#include "syntax/tree.h"

#include <gtest/gtest.h>

#include "syntax/print.h"

namespace tamblet {
namespace {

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

TEST(Print, GenericsPutLifetimesFirstWithCallSiteComma) {
  Tree t;
  auto seg = [&](std::string_view name, NodeKind k) {
    NodeId p = t.new_node(k);
    if (k == NodeKind::LifetimeParam) {
      NodeId lt = t.new_node(NodeKind::Lifetime);
      t.node(lt).children.push_back(Child::token(t.new_punct('\'', Spacing::Joint, SpanId::call_site())));
      t.node(lt).children.push_back(Child::token(t.new_ident(name, SpanId::call_site())));
      t.node(p).children.push_back(Child::node(lt));
    } else {
      t.node(p).children.push_back(Child::token(t.new_ident(name, SpanId::call_site())));
    }
    return p;
  };
  NodeId g = t.new_node(NodeKind::Generics);
  auto& kids = t.node(g).children;
  kids.push_back(Child::token(t.new_punct('<', Spacing::Alone, SpanId::call_site())));
  kids.push_back(Child::node(seg("T", NodeKind::TypeParam)));
  kids.push_back(Child::token(t.new_punct(',', Spacing::Alone, SpanId::call_site())));
  kids.push_back(Child::node(seg("a", NodeKind::LifetimeParam)));
  kids.push_back(Child::token(t.new_punct('>', Spacing::Alone, SpanId::call_site())));
  EXPECT_EQ(render_node(t, g), "< 'a , T , >");
}

}  // namespace
}  // namespace tamblet
