// The rewriting's nesting bound (src/nesting.h): how deep each construct may
// nest in a method that is rewritten, measured against what the compiler's
// parser survives after the rewriting, and what happens one level past it.
#include "src/nesting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "src/lib.h"
#include "syntax/parser.h"
#include "tests/cpp/rewrite_support.h"
#include "tests/cpp/stack_support.h"

namespace tamblet::testing {
namespace {

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct Construct {
  const char* name;
  std::function<std::string(int)> expr;  // nested `depth` levels, in `let _ = …;`
  // The deepest nesting with which rustc 1.95 (8 MiB main stack) still
  // compiles the method once the attribute has rewritten it; one more level
  // overflows its parser. Measured on this project's machine.
  int compiler_limit;
};

// The constructs that cost the compiler's parser the most stack per level of
// our syntax nodes, and a few common ones.
const Construct kConstructs[] = {
    {"attributes on expressions", [](int d) { return repeat("#[a] (", d) + "x" + repeat(")", d); }, 937},
    {"struct update", [](int d) { return repeat("S { ..", d) + "x" + repeat(" }", d); }, 946},
    {"arrays", [](int d) { return repeat("[", d) + "x" + repeat("]", d); }, 1031},
    {"parentheses", [](int d) { return repeat("(", d) + "x" + repeat(")", d); }, 1180},
    {"closures", [](int d) { return repeat("|x| ", d) + "x"; }, 1180},
    {"items in blocks", [](int d) { return repeat("{ fn f() ", d) + "{}" + repeat(" }", d); }, 571},
    {"modules in blocks", [](int d) { return repeat("{ mod m { fn f() { ", d) + repeat("} } }", d); }, 290},
    {"let statements", [](int d) { return repeat("{ let x = ", d) + "x" + repeat("; }", d); }, 641},
    {"labeled blocks", [](int d) { return repeat("'a: {", d) + "x" + repeat("}", d); }, 670},
    {"match arms", [](int d) { return repeat("match x { _ => ", d) + "x" + repeat(" }", d); }, 853},
    {"blocks", [](int d) { return repeat("{", d) + "x" + repeat("}", d); }, 777},
    {"if-else", [](int d) { return repeat("if a { ", d) + "x" + repeat(" } else { x }", d); }, 723},
    {"fn pointer types", [](int d) { return "{ let y: " + repeat("fn(", d) + repeat(")", d) + "; x }"; }, 1054},
};

std::string method_with(const Construct& c, int depth) {
  return "impl T for S { async fn f(&self, x: u8) { let _ = " + c.expr(depth) + "; } }";
}

// The handler's output for `item`: empty when it is an expansion, else the
// message of its one error.
std::string handler_error(const std::string& item) {
  Handler h(item);
  h.run();
  return h.error();
}

// The deepest nesting of the construct that the handler rewrites.
int deepest_rewritten(const Construct& c) {
  int lo = 0, hi = 4 * kMaxRewriteNesting;  // lo expands, hi does not
  while (hi - lo > 1) {
    int mid = lo + (hi - lo) / 2;
    (handler_error(method_with(c, mid)).empty() ? lo : hi) = mid;
  }
  return lo;
}

TEST(RewriteNesting, TheDeepestRewrittenMethodStaysFarBelowTheCompilersLimit) {
  for (const Construct& c : kConstructs) {
    int deepest = deepest_rewritten(c);
    std::printf("  %-26s %4d levels rewritten, the compiler survives %4d\n", c.name, deepest, c.compiler_limit);
    // A quarter of the compiler's stack is left for what the measurements
    // did not see: other constructs, other compiler builds.
    EXPECT_LE(deepest, c.compiler_limit * 3 / 4) << c.name;
    // And nothing a person writes is refused.
    EXPECT_GE(deepest, 90) << c.name;
    EXPECT_EQ(handler_error(method_with(c, deepest + 1)).rfind("\"nesting too deep: more than 700 levels", 0), 0u)
        << c.name;
  }
}

TEST(RewriteNesting, TheErrorStandsWhereTheBoundIsCrossed) {
  const Construct& parens = kConstructs[3];
  int deepest = deepest_rewritten(parens);
  Handler h(method_with(parens, deepest + 1));
  h.run();
  ASSERT_FALSE(h.error().empty());
  // The expression inside the innermost parenthesis crosses it: the error
  // stands there, not at the call site.
  EXPECT_EQ(h.src.tree.tok(h.out[0]).span, h.src.span_of("x", 1));
}

TEST(RewriteNesting, MethodsThatAreNotRewrittenNestAsDeepAsTheGrammarAllows) {
  // A plain method comes back as written, however deep; so does a trait's
  // constant. Only the `async fn` would nest deeper after the rewriting.
  const std::string deep = repeat("(", 1500) + "x" + repeat(")", 1500);
  for (const std::string& item : {
           "impl T for S { fn plain(&self) -> u8 { " + deep + " } async fn f(&self) {} }",
           "trait T { const C: u8 = " + deep + "; async fn f(&self); }",
       }) {
    EXPECT_EQ(handler_error(item), "") << item.substr(0, 40);
  }
  EXPECT_NE(handler_error("impl T for S { async fn f(&self) -> u8 { " + deep + " } }"), "");
}

TEST(RewriteNesting, SignaturesAndBodilessImplFunctionsAreBoundedToo) {
  // Generic arguments take several nodes a level: 100 levels fit, 200 do not.
  auto ret = [](int d) { return repeat("V<", d) + "u8" + repeat(">", d); };
  for (const char* form : {"impl T for S { async fn f(&self) -> $; }", "trait T { async fn f(&self) -> $; }",
                           "impl T for S { async fn f(&self, x: $) {} }"}) {
    for (int depth : {100, 200}) {
      std::string item = form;
      item.replace(item.find('$'), 1, ret(depth));
      std::string error = handler_error(item);
      if (depth == 100) {
        EXPECT_EQ(error, "") << form;
      } else {
        EXPECT_EQ(error.rfind("\"nesting too deep: more than 700 levels", 0), 0u) << form << ": " << error;
      }
    }
  }
}

TEST(RewriteNesting, TheHandlerAtTheBoundNeedsLittleStack) {
  if (kSanitized) GTEST_SKIP() << "sanitizer frames are not the product's";
  // The compiler calls the attribute with most of its 8 MiB stack still free.
  constexpr size_t kStack = size_t{4} << 20;
  for (const Construct& c : kConstructs) {
    int deepest = deepest_rewritten(c);
    size_t used = stack_used(kStack, [&] { (void)handler_error(method_with(c, deepest)); });
    EXPECT_LT(used, size_t{2} << 20) << c.name;
  }
}

}  // namespace
}  // namespace tamblet::testing
