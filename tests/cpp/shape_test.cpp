// Syntax built once per process and copied into invocations: the copy prints
// the same tokens, every one at the span asked for, its groups and marks
// point into the copy, and a failed build becomes an internal error.
#include "src/shape.h"

#include <gtest/gtest.h>

#include "src/fragment.h"
#include "syntax/print.h"
#include "syntax/quote.h"
#include "text/std_text.h"

namespace tamblet {
namespace {

Result<Kept> build_call(Tree& t) {
  const Template text("{ f(x, [y]) }");
  Kept kept;
  ASSIGN_OR_RETURN(kept.node, parse_fragment(t, text.instantiate(t, {}), [](Parser& p) { return p.parse_block(); }));
  kept.marks[0] = first_of_kind(t, kept.node, NodeKind::ExprArray);
  return kept;
}

TEST(Shape, CopyPrintsTheSameTokensAtTheSpanAskedFor) {
  static const Shape kCall(build_call);
  Tree tree;
  tree.new_ident("before", SpanId::call_site());  // the copy goes after what is there
  tree.new_node(NodeKind::Path);
  const SpanId span = SpanId::mixed_site();
  Result<Kept> first = kCall.copy_into(tree, span);
  ASSERT_TRUE(first.ok()) << first.error().message;
  Result<Kept> second = kCall.copy_into(tree, SpanId::call_site());
  ASSERT_TRUE(second.ok());

  EXPECT_EQ(render_node(tree, first->node), "{ f ( x , [ y ] ) }");
  Vec<uint32_t> printed;
  print_node(tree, first->node, printed);
  for (uint32_t i : printed) {
    const Token& t = tree.tok(i);
    EXPECT_EQ(t.span, span) << tree.text_of(i);
    if (t.kind == TokKind::Open || t.kind == TokKind::Close) {
      EXPECT_EQ(t.delim_span, span);
      const Token& partner = tree.tok(t.match);
      EXPECT_EQ(partner.match, i);  // the group's two ends point at each other in the copy
      EXPECT_NE(partner.kind, t.kind);
    }
  }
  ASSERT_TRUE(first->marks[0].valid());
  EXPECT_EQ(tree.kind(first->marks[0]), NodeKind::ExprArray);
  EXPECT_EQ(render_node(tree, first->marks[0]), "[ y ]");
  EXPECT_FALSE(first->marks[1].valid());
  // Two copies share nothing: changing one leaves the other as built.
  ASSERT_NE(second->marks[0], first->marks[0]);
  tree.node(first->marks[0]).children.clear();
  EXPECT_EQ(render_node(tree, second->node), "{ f ( x , [ y ] ) }");
  EXPECT_EQ(tree.tok(tree.first_token(second->node)).span, SpanId::call_site());
}

// The way from the root to the mark is the instance's own; the rest is shared.
TEST(Shape, AnInstanceOwnsTheWayToItsMarksAndSharesTheRest) {
  static const Shape kCall(build_call);
  Tree tree;
  Memo memo;
  Result<Kept> kept = kCall.kept_in(tree, memo, SpanId::mixed_site());
  ASSERT_TRUE(kept.ok()) << kept.error().message;
  Result<Kept> again = kCall.kept_in(tree, memo, SpanId::call_site());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->node, kept->node);  // made once per tree
  const size_t tokens = tree.tokens.size();

  Kept a = kCall.instance(tree, *kept);
  Kept b = kCall.instance(tree, *kept);
  EXPECT_EQ(tree.tokens.size(), tokens);  // tokens are shared
  EXPECT_NE(a.node, kept->node);
  EXPECT_NE(a.marks[0], b.marks[0]);
  EXPECT_EQ(tree.kind(a.marks[0]), NodeKind::ExprArray);
  EXPECT_FALSE(a.marks[1].valid());
  EXPECT_EQ(render_node(tree, a.node), "{ f ( x , [ y ] ) }");
  // The path `f` is off the way to the array: one node for every instance.
  NodeId path_a = first_of_kind(tree, a.node, NodeKind::ExprPath);
  NodeId path_b = first_of_kind(tree, b.node, NodeKind::ExprPath);
  NodeId path_kept = first_of_kind(tree, kept->node, NodeKind::ExprPath);
  ASSERT_TRUE(path_a.valid());
  EXPECT_EQ(path_a, path_b);
  EXPECT_EQ(path_a, path_kept);
  // Changing an instance's mark changes neither the other nor the kept copy.
  tree.node(a.marks[0]).children.clear();
  EXPECT_EQ(render_node(tree, a.node), "{ f ( x , ) }");
  EXPECT_EQ(render_node(tree, b.node), "{ f ( x , [ y ] ) }");
  EXPECT_EQ(render_node(tree, kept->node), "{ f ( x , [ y ] ) }");

  // A whole copy at another span shares nothing and carries that span.
  Kept c = kCall.copy_at(tree, *kept, SpanId::call_site());
  EXPECT_EQ(render_node(tree, c.node), "{ f ( x , [ y ] ) }");
  EXPECT_EQ(tree.kind(c.marks[0]), NodeKind::ExprArray);
  Vec<uint32_t> printed;
  print_node(tree, c.node, printed);
  for (uint32_t i : printed) {
    EXPECT_GE(i, tokens);
    EXPECT_EQ(tree.tok(i).span, SpanId::call_site()) << tree.text_of(i);
  }
  EXPECT_NE(first_of_kind(tree, c.node, NodeKind::ExprPath), path_kept);
}

TEST(Shape, AFailedBuildIsAnInternalError) {
  static const Shape kBroken([](Tree& t) -> Result<Kept> {
    const Template text("{ f( }");  // does not lex
    Kept kept;
    ASSIGN_OR_RETURN(kept.node, parse_fragment(t, text.instantiate(t, {}), [](Parser& p) { return p.parse_block(); }));
    return kept;
  });
  Tree tree;
  Result<Kept> copy = kBroken.copy_into(tree, SpanId::call_site());
  ASSERT_FALSE(copy.ok());
  EXPECT_TRUE(copy.error().message.starts_with("internal error: ")) << copy.error().message;
  EXPECT_TRUE(tree.tokens.empty());
}

}  // namespace
}  // namespace tamblet
