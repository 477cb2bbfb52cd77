// Syntax built once per process and copied into invocations: the copy prints
// the same tokens, every one at the span asked for, its groups and marks
// point into the copy, and a failed build becomes an internal error.
#include "src/shape.h"

#include <gtest/gtest.h>

#include "src/fragment.h"
#include "syntax/print.h"
#include "syntax/quote.h"

namespace tamblet {
namespace {

Result<Tree::Kept> build_call(Tree& t) {
  const Template text("{ f(x, [y]) }");
  Tree::Kept kept;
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
  Result<Tree::Kept> first = kCall.copy_into(tree, span);
  ASSERT_TRUE(first.ok()) << first.error().message;
  Result<Tree::Kept> second = kCall.copy_into(tree, SpanId::call_site());
  ASSERT_TRUE(second.ok());

  EXPECT_EQ(render_node(tree, first->node), "{ f ( x , [ y ] ) }");
  std::vector<uint32_t> printed;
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

TEST(Shape, AFailedBuildIsAnInternalError) {
  static const Shape kBroken([](Tree& t) -> Result<Tree::Kept> {
    const Template text("{ f( }");  // does not lex
    Tree::Kept kept;
    ASSIGN_OR_RETURN(kept.node, parse_fragment(t, text.instantiate(t, {}), [](Parser& p) { return p.parse_block(); }));
    return kept;
  });
  Tree tree;
  Result<Tree::Kept> copy = kBroken.copy_into(tree, SpanId::call_site());
  ASSERT_FALSE(copy.ok());
  EXPECT_EQ(copy.error().message.rfind("internal error: ", 0), 0u) << copy.error().message;
  EXPECT_TRUE(tree.tokens.empty());
}

}  // namespace
}  // namespace tamblet
