// The builders: each makes its node in the layout it names (verify() agrees)
// and prints as the text of that syntax, its new tokens at the span given.
#include "syntax/build.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "examine/verify.h"
#include "syntax/print.h"
#include "tests/cpp/test_support.h"

namespace tamblet::testing {
namespace {

// Every token the cases make carries this one span, so the table test can compare each printed
// token with a single value.
const SpanId kAt = SpanId::call_site();

// Gives the index of a new token, not a node; the builders place such indices in the nodes they
// make.
uint32_t ident(Tree& t, std::string_view name) { return t.new_ident(name, kAt); }

// One table row: `make` builds into the tree it is handed and returns the root, and `prints` is
// the rendered text, with a space between tokens.
struct Built {
  const char* what;
  std::function<NodeId(Tree&)> make;
  const char* prints;
};

const Built kBuilt[] = {
    {"lifetime", [](Tree& t) { return build::lifetime(t, "a", kAt); }, "'a"},
    {"one-word expression", [](Tree& t) { return build::one_word_path(t, NodeKind::ExprPath, ident(t, "x")); }, "x"},
    {"one-word type", [](Tree& t) { return build::one_word_path(t, NodeKind::TypePath, ident(t, "T")); }, "T"},
    {"empty bounds", [](Tree& t) { return build::bounds(t, {}); }, ""},
    {"lifetime predicate", [](Tree& t) {
       NodeId b = build::bounds(t, {Child::node(build::lifetime(t, "b", kAt))});
       return build::predicate(t, build::lifetime(t, "a", kAt), t.new_punct(':', Spacing::Alone, kAt), b);
     }, "'a : 'b"},
    {"type predicate with a trailing +", [](Tree& t) {
       // The trailing `+` is a child of the bounds list, not of the predicate, so a list may end
       // in a separator and still verify.
       NodeId b = build::bounds(t, {Child::node(build::lifetime(t, "b", kAt)),
                                    Child::token(t.new_punct('+', Spacing::Alone, kAt))});
       NodeId ty = build::one_word_path(t, NodeKind::TypePath, ident(t, "T"));
       return build::predicate(t, ty, t.new_punct(':', Spacing::Alone, kAt), b);
     }, "T : 'b +"},
    {"lifetime parameter", [](Tree& t) { return build::lifetime_param(t, build::lifetime(t, "a", kAt)); }, "'a"},
    {"where clause", [](Tree& t) { return build::where_clause(t, ident(t, "where")); }, "where"},
    {"generics", [](Tree& t) {
       // C++ leaves the order of evaluating these two arguments open, so either punct may get the
       // lower index. The print must still be `< >`, as it follows the layout and not the token
       // numbers.
       return build::generics(t, t.new_punct('<', Spacing::Alone, kAt), t.new_punct('>', Spacing::Alone, kAt));
     }, "< >"},
    {"parenthesized type", [](Tree& t) {
       return build::type_paren(t, build::one_word_path(t, NodeKind::TypePath, ident(t, "T")), kAt);
     }, "( T )"},
    {"binding", [](Tree& t) { return build::pat_ident(t, {}, ident(t, "x")); }, "x"},
    {"mut binding", [](Tree& t) { return build::pat_ident(t, ident(t, "mut"), ident(t, "x")); }, "mut x"},
    {"let statement", [](Tree& t) {
       // An empty optional token adds nothing to the print: here the binding has no `mut`, so only
       // `x` appears.
       NodeId pat = build::pat_ident(t, {}, ident(t, "x"));
       return build::let_stmt(t, {}, pat, build::one_word_path(t, NodeKind::ExprPath, ident(t, "y")), kAt);
     }, "let x = y ;"},
    {"block", [](Tree& t) {
       // The opening brace is made first because `new_close` takes its index to pair the two.
       uint32_t open = t.new_open(Delim::Brace, kAt);
       uint32_t close = t.new_close(Delim::Brace, kAt, open);
       // The statement is put together by hand from one expression and no semicolon, which is why
       // the block prints as `{ x }`.
       NodeId stmt = t.new_node(NodeKind::StmtExpr);
       t.node(stmt).children.push_back(Child::node(build::one_word_path(t, NodeKind::ExprPath, ident(t, "x"))));
       const Child stmts[] = {Child::node(stmt)};
       return build::block(t, open, stmts, 1, close);
     }, "{ x }"},
};

TEST(Build, EachBuilderMakesItsLayout) {
  for (const Built& b : kBuilt) {
    // A fresh tree for each row keeps nodes and tokens of earlier rows out of the checks.
    Tree tree;
    NodeId n = b.make(tree);
    // `verify` answers with an empty string when the layout holds, so a failure shows its text
    // beside the row's name.
    EXPECT_EQ(verify(tree, n), "") << b.what;
    Vec<uint32_t> printed;
    print_node(tree, n, printed);
    EXPECT_EQ(render(tree, printed), b.prints) << b.what;
    for (uint32_t i : printed) EXPECT_EQ(tree.tok(i).span, kAt) << b.what;
  }
}

TEST(Build, RemadeNodesKeepTheirIdAndFollowTheirNewLayout) {
  Tree tree;
  NodeId n = build::one_word_path(tree, NodeKind::TypePath, ident(tree, "T"));
  build::become_type_infer(tree, n, ident(tree, "_"));
  EXPECT_EQ(tree.kind(n), NodeKind::TypeInfer);
  EXPECT_EQ(verify(tree, n), "");

  uint32_t open = tree.new_open(Delim::Brace, kAt);
  // A null pointer with a count of 0 is a block without statements.
  NodeId block = build::block(tree, open, nullptr, 0, tree.new_close(Delim::Brace, kAt, open));
  NodeId e = build::one_word_path(tree, NodeKind::ExprPath, ident(tree, "x"));
  // The path expression turns into a block expression under the same id `e`, so whatever holds
  // that id now sees the new kind.
  build::become_expr_block(tree, e, block);
  EXPECT_EQ(tree.kind(e), NodeKind::ExprBlock);
  EXPECT_EQ(verify(tree, e), "");
}

}  // namespace
}  // namespace tamblet::testing
