// Deep nesting in every place of an item that the attribute reads, copies or
// rewrites, through the C entry point as the host drives it: at the
// rewriting's bound, at the grammar's, and 100 000 levels deep. Each must end
// in an expansion or one error (fuzz/attribute_property.h), on a stack the
// size of the compiler's main thread, so that any recursion without a bound
// overflows here instead of inside a user's build.
#include <gtest/gtest.h>

#include <string>

#include "fuzz/attribute_property.h"
#include "src/nesting.h"
#include "syntax/parser.h"
#include "tests/cpp/stack_support.h"

namespace tamblet::fuzz {
namespace {

using testing::kSanitized;
using testing::stack_used;

constexpr size_t kStack = kSanitized ? size_t{256} << 20 : size_t{8} << 20;

struct Place {
  const char* name;
  const char* item;   // `$` stands for the nested part
  const char* open;   // one level, before
  const char* inner;  // at the bottom
  const char* close;  // one level, after
};

const Place kPlaces[] = {
    {"body parentheses", "impl T for S { async fn f(&self) { let _ = $; } }", "(", "self", ")"},
    {"body blocks", "impl T for S { async fn f(&self) -> u8 { $ } }", "{", "self.x", "}"},
    {"body closures", "trait T { async fn f(&self) { let _ = $; } }", "|x| ", "self", ""},
    {"body unary", "impl T for S { async fn f(&self) { let _ = $; } }", "-", "self.x", ""},
    {"body method chain", "impl T for S { async fn f(&self) { let _ = self$; } }", ".f()", "", ""},
    {"body operator chain", "impl T for S { async fn f(&self) { let _ = self.x$; } }", " + 1", "", ""},
    {"body else-if chain", "impl T for S { async fn f(&self) { if a {} $ } }", "else if a {} ", "", ""},
    {"nested items", "impl T for S { async fn f(&self) { $ } }", "fn g() { ", "", "}"},
    {"macro arguments", "impl T for S { async fn f(&self) { m!($); } }", "(", "self Self", ")"},
    {"macro arguments, mixed", "trait T { async fn f(&self) { m![$]; } }", "{[(", "self", ")]}"},
    {"macro definition", "impl T for S { async fn f(&self) { macro_rules! m { $ } } }", "(", "", ")"},
    {"method attribute", "impl T for S { #[a($)] async fn f(&self) {} }", "(", "self", ")"},
    {"item attribute", "#[doc($)] trait T { async fn f(&self); }", "[", "", "]"},
    {"argument type", "trait T { async fn f(&self, x: $); }", "Vec<", "u8", ">"},
    {"argument pattern", "impl T for S { async fn f(&self, $: u8) {} }", "(", "a", ")"},
    {"return type", "trait T { async fn f(&self) -> $; }", "&", "u8", ""},
    {"impl Trait argument", "trait T { async fn f(&self, x: $); }", "impl Fn(", "", ")"},
    {"where clause", "trait T { async fn f<U>(&self) where U: $; }", "A<", "u8", ">"},
    {"supertraits", "trait T: $ { async fn f(&self); }", "A<", "u8", ">"},
    {"impl self type", "impl T for $ { async fn f(&self) {} }", "V<", "u8", ">"},
    {"impl generics", "impl<U: $> T for S { async fn f(&self) {} }", "A<", "u8", ">"},
    {"bodiless impl function", "impl T for S { async fn f(&self) -> $; }", "V<", "u8", ">"},
    {"bodiless impl function groups", "impl T for S { async fn f(&self) -> $; }", "[", "u8", "]"},
    {"trait constant", "trait T { const C: u8 = $; async fn f(&self); }", "(", "1", ")"},
    {"plain method", "impl T for S { fn g(&self) { $ } async fn f(&self) {} }", "{", "", "}"},
};

std::string item_text(const Place& p, int depth) {
  std::string nested;
  for (int i = 0; i < depth; ++i) nested += p.open;
  nested += p.inner;
  for (int i = 0; i < depth; ++i) nested += p.close;
  std::string item = p.item;
  item.replace(item.find('$'), 1, nested);
  return item;
}

TEST(DeepInput, EveryPlaceAtEveryDepthGetsAnExpansionOrOneError) {
  const int near = rewrite_nesting_bound("parentheses");
  const int depths[] = {near - 5, near + 5, kMaxNestingDepth - 5,
                        kMaxNestingDepth + 5, 100000};
  for (const Place& p : kPlaces) {
    for (int depth : depths) {
      const std::string text = item_text(p, depth);
      AttributeReport report;
      size_t used = stack_used(kStack, [&] { report = check_attribute(text); });
      EXPECT_EQ(report.problem, "") << p.name << " at " << depth;
      EXPECT_LT(used, kStack) << p.name << " at " << depth;
    }
  }
}

TEST(DeepInput, TheShallowEndOfEachPlaceIsExpanded) {
  // Each place is one the attribute reads: at a modest depth it expands, so
  // the deep cases above are refused for their depth and nothing else.
  for (const Place& p : kPlaces) {
    AttributeReport report = check_attribute(item_text(p, 20));
    EXPECT_EQ(report.problem, "") << p.name;
    EXPECT_EQ(report.expansions, 2) << p.name;
  }
}

// Invisible groups come only from the compiler (a macro_rules! fragment); no
// source text lexes to them.
TEST(DeepInput, InvisibleGroupsAsDeepAsTheHostSendsThem) {
  for (int depth : {kMaxNestingDepth + 5, 100000}) {
    for (bool in_macro : {false, true}) {
      Tree item;
      const SpanId s = SpanId::call_site();
      auto ident = [&](const char* name) { item.new_ident(name, s); };
      auto punct = [&](char c) { item.new_punct(c, Spacing::Alone, s); };
      ident("impl");
      ident("T");
      ident("for");
      ident("S");
      uint32_t body = item.new_open(Delim::Brace, s);
      ident("async");
      ident("fn");
      ident("f");
      uint32_t args = item.new_open(Delim::Paren, s);
      punct('&');
      ident("self");
      item.new_close(Delim::Paren, s, args);
      uint32_t block = item.new_open(Delim::Brace, s);
      if (in_macro) {
        ident("m");
        punct('!');
      }
      uint32_t call = item.new_open(Delim::Paren, s);
      Vec<uint32_t> opens;
      for (int i = 0; i < depth; ++i) opens.push_back(item.new_open(Delim::None, s));
      ident("self");
      for (int i = depth; i-- > 0;) item.new_close(Delim::None, s, opens[static_cast<size_t>(i)]);
      item.new_close(Delim::Paren, s, call);
      item.new_close(Delim::Brace, s, block);
      item.new_close(Delim::Brace, s, body);
      AttributeReport report;
      stack_used(kStack, [&] { report = check_attribute_on_tokens(item); });
      EXPECT_EQ(report.problem, "") << depth << (in_macro ? " in a macro" : "");
    }
  }
}

}  // namespace
}  // namespace tamblet::fuzz
