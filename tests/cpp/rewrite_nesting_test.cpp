// The rewriting's nesting bounds (src/nesting.h): how deep each construct may
// nest in a method that is rewritten, what happens one level past it, and
// that a method the attribute leaves alone is not held to them.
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
  const char* what;  // as the error names it
  // A method whose body (or signature) nests the construct `depth` levels
  // below the body's own block.
  std::function<std::string(int)> method;
  // How many of the body's own levels count towards the bound (a body
  // block is one of the blocks), or -1 for a form whose levels hold other
  // constructs too: past the deepest, the error counts each of them.
  int levels_of_the_body;
  // Where the error past the deepest stands: occurrence number
  // `occurrence(deepest)` (from 0) of `text` in the method.
  const char* text;
  int (*occurrence)(int deepest);
};

std::string in_body(const std::string& body) {
  return "impl T for S { async fn f(&self, x: u8) -> u8 { " + body + " } }";
}

const Construct kConstructs[] = {
    {"blocks", [](int d) { return in_body(repeat("{", d) + "x" + repeat("}", d)); }, 1, "{",
     [](int d) { return d + 2; }},
    {"parentheses", [](int d) { return in_body(repeat("(", d) + "x" + repeat(")", d)); }, 0, "(",
     [](int d) { return d + 1; }},
    // Each level a closure, its parentheses and its call.
    {"closures", [](int d) { return in_body(repeat("(|| ", d) + "x" + repeat(")()", d)); }, -1, nullptr, nullptr},
    {"patterns", [](int d) { return in_body("match x { " + repeat("(", d) + "0" + repeat(")", d) + " => 0, _ => x }"); },
     0, "(", [](int d) { return d + 1; }},
    {"macro argument groups", [](int d) { return in_body("m!" + repeat("(", d) + "x" + repeat(")", d)); }, 0, "(",
     [](int d) { return d + 1; }},
    {"generic types",
     [](int d) {
       return "impl T for S { async fn f(&self, x: " + repeat("V<", d) + "u8" + repeat(">", d) + ") -> u8 { 0 } }";
     },
     0, "<", [](int d) { return d; }},
};

// The handler's output for `item`: empty when it is an expansion, else the
// message of its one error (quoted, as the token holds it).
std::string handler_error(const std::string& item) {
  Handler h(item);
  h.run();
  return h.error();
}

// The deepest nesting of the construct that the handler rewrites.
int deepest_rewritten(const Construct& c) {
  int lo = 0, hi = 20000;  // lo expands, hi does not
  while (hi - lo > 1) {
    int mid = lo + (hi - lo) / 2;
    (handler_error(c.method(mid)).empty() ? lo : hi) = mid;
  }
  return lo;
}

std::string quoted_bound_error(const Construct& c) {
  return "\"" + std::string(c.what) + " nested more than " + std::to_string(rewrite_nesting_bound(c.what)) +
         " deep in an `async fn` that the attribute rewrites\"";
}

TEST(RewriteNesting, EachConstructNestsToItsBoundAndOneMoreIsOneErrorAtThatLevel) {
  for (const Construct& c : kConstructs) {
    const int bound = rewrite_nesting_bound(c.what);
    ASSERT_GT(bound, 0) << c.what;
    const int deepest = deepest_rewritten(c);
    std::printf("  %-22s %5d levels rewritten (bound alone %d)\n", c.what, deepest, bound);
    Handler h(c.method(deepest + 1));
    h.run();
    const std::string error = h.error();
    if (c.levels_of_the_body < 0) {
      // Several constructs a level: the stack they share runs out first,
      // and the error counts each.
      EXPECT_LT(deepest, bound) << c.what;
      EXPECT_EQ(error.rfind("\"nesting too deep in an `async fn` that the attribute rewrites: ", 0), 0u) << error;
      EXPECT_NE(error.find(" " + std::string(c.what)), std::string::npos) << error;
    } else {
      // Nothing but the construct spends the bound: the body's own levels
      // and the leaf inside take less than one level of it.
      EXPECT_EQ(deepest + c.levels_of_the_body, bound) << c.what;
      EXPECT_EQ(error, quoted_bound_error(c)) << c.what;
      // The error stands at the level past the bound.
      EXPECT_EQ(h.src.tree.tok(h.out[0]).span, h.src.span_of(c.text, c.occurrence(deepest))) << c.what;
    }
  }
}

TEST(RewriteNesting, ConstructsNestedIntoEachOtherShareTheStack) {
  // Two thirds of the blocks and two thirds of the parentheses, each well
  // within its own bound, go past the stack together; a third of each does not.
  const int blocks = rewrite_nesting_bound("blocks"), parens = rewrite_nesting_bound("parentheses");
  auto mixed = [&](int share) {
    const int b = blocks * share / 3, p = parens * share / 3;
    return in_body(repeat("{", b) + repeat("(", p) + "x" + repeat(")", p) + repeat("}", b));
  };
  EXPECT_EQ(handler_error(mixed(1)), "");
  const std::string error = handler_error(mixed(2));
  EXPECT_EQ(error.rfind("\"nesting too deep in an `async fn` that the attribute rewrites: ", 0), 0u) << error;
  EXPECT_NE(error.find(" blocks and "), std::string::npos) << error;
  EXPECT_NE(error.find(" parentheses nested into each other here"), std::string::npos) << error;
}

TEST(RewriteNesting, MethodsThatAreNotRewrittenNestAsDeepAsTheGrammarAllows) {
  // A plain method comes back as written, however deep; so does a trait's
  // constant. Only the `async fn` would nest deeper after the rewriting.
  const std::string deep = repeat("(", 1500) + "x" + repeat(")", 1500);
  const std::string sum = "x" + repeat(" + x", 1999);
  for (const std::string& item : {
           "impl T for S { fn plain(&self) -> u8 { " + deep + " } async fn f(&self) {} }",
           "trait T { const C: u8 = " + deep + "; async fn f(&self); }",
           "impl T for S { fn plain(&self, x: u8) -> u8 { " + sum + " } async fn f(&self) {} }",
       }) {
    EXPECT_EQ(handler_error(item), "") << item.substr(0, 40);
  }
  EXPECT_EQ(handler_error("impl T for S { async fn f(&self) -> u8 { " + deep + " } }"),
            quoted_bound_error(kConstructs[1]));
}

TEST(RewriteNesting, SignaturesAndBodilessImplFunctionsAreBoundedToo) {
  const int bound = rewrite_nesting_bound("generic types");
  auto ret = [](int d) { return repeat("V<", d) + "u8" + repeat(">", d); };
  for (const char* form : {"impl T for S { async fn f(&self) -> $; }", "trait T { async fn f(&self) -> $; }",
                           "impl T for S { async fn f(&self, x: $) {} }"}) {
    for (int depth : {bound, bound + 1}) {
      std::string item = form;
      item.replace(item.find('$'), 1, ret(depth));
      EXPECT_EQ(handler_error(item), depth == bound ? "" : quoted_bound_error(kConstructs[5])) << form;
    }
  }
}

TEST(RewriteNesting, TheHandlerAtTheBoundNeedsLittleStack) {
  if (kSanitized) GTEST_SKIP() << "sanitizer frames are not the product's";
  // The compiler calls the attribute with most of its 8 MiB stack still free.
  constexpr size_t kStack = size_t{4} << 20;
  for (const Construct& c : kConstructs) {
    const int deepest = deepest_rewritten(c);
    size_t used = stack_used(kStack, [&] { (void)handler_error(c.method(deepest)); });
    size_t past = stack_used(kStack, [&] { (void)handler_error(c.method(deepest + 1)); });
    std::printf("  %-22s %5d levels: %5zu KiB; one more: %5zu KiB\n", c.what, deepest, used / 1024, past / 1024);
    EXPECT_LT(used, size_t{2} << 20) << c.what;
    EXPECT_LT(past, size_t{2} << 20) << c.what;
  }
}

}  // namespace
}  // namespace tamblet::testing
