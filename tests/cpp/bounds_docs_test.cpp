// The README, docs/design.md and tests/pathological_input.rs quote the
// nesting and chain bounds: each quote must say what syntax/bounds.h and the
// rewriting's check (src/nesting.h) say. A figure changed in the code fails
// here until the texts that quote it are changed too.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "src/nesting.h"
#include "syntax/bounds.h"
#include "tests/cpp/rewrite_support.h"

namespace tamblet::testing {
namespace {

// The file's text with every run of white space (line breaks and the
// indentation of wrapped lines included) as one space.
std::string normalized(const std::string& path) {
  std::ifstream in(std::string(TAMBLET_SOURCE_DIR) + "/" + path);
  std::stringstream raw;
  raw << in.rdbuf();
  std::string out;
  for (char c : raw.str()) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// 10051 as the prose writes it: "10 051".
std::string grouped(int n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

std::string str(int n) { return std::to_string(n); }

int bound(const char* construct) {
  const int b = rewrite_nesting_bound(construct);
  EXPECT_GT(b, 0) << construct;
  return b;
}

// Blocks nested inside the body: the body's own block is one of the bound's.
int blocks_inside_the_body() { return bound("blocks") - 1; }

std::string in_body(const std::string& body) {
  return "impl T for S { async fn f(&self, x: u8) -> u8 { " + body + " } }";
}
std::string closures(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "(|| ";
    close += ")()";
  }
  return in_body(open + "x" + close);
}

// The deepest nesting of closures `(|| …)()` that the handler rewrites: each
// level is also a parenthesis and a call, so the stack they share runs out
// before any bound alone.
int deepest_closures() {
  int lo = 0, hi = 20000;  // lo expands, hi does not
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    Handler h(closures(mid));
    h.run();
    (h.error().empty() ? lo : hi) = mid;
  }
  return lo;
}

void expect_quotes(const std::string& text, const char* file, const std::string& quote) {
  EXPECT_NE(text.find(quote), std::string::npos) << file << " should say: " << quote;
}

TEST(BoundsDocs, TheReadmeQuotesTheBounds) {
  const std::string readme = normalized("README.md");
  expect_quotes(readme, "README.md",
                "a construct alone may nest " + str(kRewriteStackShare) + " % as deep as the compiler builds after the "
                "rewrite: " + grouped(blocks_inside_the_body()) + " blocks inside the body, " +
                    grouped(bound("parentheses")) + " parentheses, " + grouped(bound("patterns")) + " patterns, " +
                    grouped(bound("macro argument groups")) + " macro argument groups, " +
                    grouped(bound("generic types")) + " generic types;");
  expect_quotes(readme, "README.md",
                "chains may be " + grouped(kMaxChainLinks) + " links long (" + grouped(kMaxElseIfLinks) +
                    " for else-if) in any method. Anything else nests up to " + grouped(kMaxNestingDepth) +
                    " levels of syntax.");
}

TEST(BoundsDocs, TheDesignQuotesTheBoundsAndTheMeasurements) {
  const std::string design = normalized("docs/design.md");
  const char* file = "docs/design.md";
  const CompilerLimit blocks = kRustcBlocks;
  expect_quotes(design, file,
                "overflows its stack in later passes past " + grouped(kRustcOperatorChain.rewritten) + " links (" +
                    grouped(kRustcElseIfChain.rewritten) + " for else-if)");
  expect_quotes(design, file,
                "\"operator chain longer than " + str(kMaxChainLinks) + " terms, more than the compiler's stack holds\"");
  expect_quotes(design, file, "else-if chains (" + grouped(kMaxElseIfLinks) + ")");
  expect_quotes(design, file,
                "Past " + grouped(kMaxNestingDepth) + " levels of syntax, with what is open at that token: "
                "\"nesting too deep: more than " + str(kMaxNestingDepth) + " levels of syntax open here (" +
                    str(kMaxNestingDepth - 1) + " generic arguments, 1 type, 1 item)\"; nested blocks read \"(" +
                    str(kMaxNestingDepth / 2 + 1) + " expressions, " + str(kMaxNestingDepth / 2) + " blocks)\"");
  expect_quotes(design, file,
                "A construct alone may take " + str(kRewriteStackShare) + " % of it: \"blocks nested more than " +
                    str(bound("blocks")) + " deep in an `async fn` that the attribute rewrites\"");
  // The mixed error, quoted up to its third construct.
  Handler past(closures(deepest_closures() + 1));
  past.run();
  const std::string error = past.error();
  const size_t second_comma = error.find(", ", error.find(", ") + 2);
  ASSERT_NE(second_comma, std::string::npos) << error;
  expect_quotes(design, file,
                "Several constructs together may take " + str(kRewriteMixedStackShare) + " %: " +
                    error.substr(0, second_comma) + ", …");
  expect_quotes(design, file,
                "(" + str(blocks.rewritten) + " nested blocks against " + str(blocks.as_written) + ")");
  expect_quotes(design, file,
                "bodies of " + str(blocks_inside_the_body() + 1) + " to " + str(blocks.as_written) + " nested blocks");

  // The table of what the compiler builds: as written, rewritten, what the
  // attribute takes, and that as a share of the rewritten.
  struct Row {
    const char* construct;
    CompilerLimit rustc;
    int tamblet;
  };
  const Row rows[] = {
      {"`a + a + …` chain", kRustcOperatorChain, kMaxChainLinks},
      {"`&&` chain", kRustcConjunctionChain, kMaxChainLinks},
      // The receiver is the chain's first link.
      {"`.clone()` method chain", kRustcMethodChain, kMaxChainLinks - 1},
      {"`!!!…x`", kRustcPrefixOperators, kMaxChainLinks},
      {"`else if` chain", kRustcElseIfChain, kMaxElseIfLinks},
      {"nested parentheses", kRustcParentheses, bound("parentheses")},
      {"nested blocks", kRustcBlocks, blocks_inside_the_body()},
      {"nested closures `(\\|\\| …)()`", kRustcClosures, deepest_closures()},
      {"nested patterns", kRustcPatterns, bound("patterns")},
      {"nested macro groups", kRustcMacroGroups, bound("macro argument groups")},
      // The compiler's recursion limit stops these first, with its own error.
      {"`Vec<Vec<…>>` in an argument", kRustcGenericTypes, kRustcGenericTypes.rewritten},
      {"the same, `recursion_limit` raised", kRustcGenericTypesUnlimited, bound("generic types")},
  };
  for (const Row& r : rows) {
    const int percent = (200 * r.tamblet / r.rustc.rewritten + 1) / 2;
    expect_quotes(design, file,
                  "| " + std::string(r.construct) + " | " + str(r.rustc.as_written) + " | " + str(r.rustc.rewritten) +
                      " | " + str(r.tamblet) + " | " + str(percent) + " % |");
  }
}

TEST(BoundsDocs, TheCompilerTestTakesTheBounds) {
  const std::string test = normalized("tests/pathological_input.rs");
  const char* file = "tests/pathological_input.rs";
  auto constant = [&](const char* name, int value) {
    expect_quotes(test, file, "const " + std::string(name) + ": usize = " + str(value) + ";");
  };
  constant("BLOCKS", bound("blocks"));
  constant("PARENTHESES", bound("parentheses"));
  constant("PATTERNS", bound("patterns"));
  constant("MACRO_GROUPS", bound("macro argument groups"));
  constant("GENERIC_TYPES", bound("generic types"));
  constant("CHAIN", kMaxChainLinks);
  constant("ELSE_IF", kMaxElseIfLinks);
  for (const char* construct :
       {"blocks", "parentheses", "patterns", "macro argument groups", "generic types", "`match` expressions"}) {
    expect_quotes(test, file,
                  std::string(construct) + " nested more than " + str(bound(construct)) +
                      " deep in an `async fn` that the attribute rewrites\";");
  }
  expect_quotes(test, file, "operator chain longer than " + str(kMaxChainLinks) + " terms");
  expect_quotes(test, file, "postfix operators longer than " + str(kMaxChainLinks) + " links");
  expect_quotes(test, file, "run of prefix operators longer than " + str(kMaxChainLinks) + " operators");
  expect_quotes(test, file, "else-if chain longer than " + str(kMaxElseIfLinks) + " links");
  expect_quotes(test, file,
                "\"nesting too deep: more than " + str(kMaxNestingDepth) + " levels of syntax open here (" +
                    str(kMaxNestingDepth - 1) + " generic arguments, 1 type, 1 item)\";");
  expect_quotes(test, file,
                str(kRustcBlocks.rewritten) + " to " + str(kRustcBlocks.as_written) +
                    " nested blocks, legal to rustc,");
}

}  // namespace
}  // namespace tamblet::testing
