// The tree dump's own rules (the golden parser tests use it for everything else).
#include "examine/dump.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "syntax/vec.h"
#include "tests/cpp/grammar_support.h"

namespace tamblet::testing {
namespace {

// `getline` drops the newline and adds no empty entry after the last one, so the size is the
// number of dump lines.
Vec<std::string> lines(const std::string& s) {
  Vec<std::string> out;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(DumpTree, RawIdentifiersAndRawGroupsShowAsWritten) {
  EXPECT_EQ(dump_of("r#match!{ a }", pat_production()),
            "PatMacro\n"
            "  MacroCall `!` `{…}`\n"
            "    Path\n"
            "      PathSegment `r#match`\n");
}

// Goes 20 levels past the indent limit, so both the plain and the numbered form of a line appear.
TEST(DumpTree, DeepTreesStayLinearWithTheirDepthWritten) {
  // Each parenthesis is one ExprParen level.
  const int depth = kDumpIndentLimit + 20;
  std::string text = std::string(depth, '(') + "x" + std::string(depth, ')');
  Vec<std::string> got = lines(dump_of(text, [](Parser& p) { return p.parse_expr(); }));
  // Each level has one child, so a line's index is also its depth, and the last index is `depth +
  // 2`.
  ASSERT_EQ(got.size(), static_cast<size_t>(depth + 3));  // the parentheses, ExprPath, Path, PathSegment
  const std::string deepest_indent(static_cast<size_t>(kDumpIndentLimit) * 2, ' ');
  // At the limit itself the indent still tells the depth; one level deeper the indent stops
  // growing and the depth is written in brackets.
  EXPECT_EQ(got[kDumpIndentLimit], deepest_indent + "ExprParen `(` `)`");
  EXPECT_EQ(got[kDumpIndentLimit + 1], deepest_indent + "[" + std::to_string(kDumpIndentLimit + 1) +
                                           "] ExprParen `(` `)`");
  EXPECT_EQ(got.back(), deepest_indent + "[" + std::to_string(depth + 2) + "] PathSegment `x`");
}

TEST(DumpTree, AnInvalidRootIsEmpty) {
  Tree tree;
  EXPECT_EQ(dump_tree(tree, NodeId{}), "");
}

}  // namespace
}  // namespace tamblet::testing
