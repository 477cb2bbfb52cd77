// Expanding the annotated items of a whole file, and with --all every trait
// and trait impl, at any depth.
#include "tools/expand_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "syntax/vec.h"
#include "tests/cpp/test_support.h"
#include "text/lexer.h"
#include "tools/source_text.h"

namespace tamblet {
namespace {

using testing::token_texts;

// After a failed run only status and error_at are filled, after a good one only status and text,
// so a test asserts the status before it searches text.
struct Expanded {
  Status status;
  std::string text;  // the printed file
  std::string error_at;  // "LINE:COL: message" of a failure
};

// Parses, expands and prints in one go. The expansion works on *parsed.source in place, so the
// same object is then printed, or asked where the error stands.
Expanded run(std::string_view source, ExpandScope scope) {
  Expanded e;
  ParseOutcome parsed = lex_and_parse(source);
  // A parse failure is moved into the same status, so both kinds of failure leave through the one
  // branch below. That branch reads *parsed.source, which therefore has to exist even when the
  // parse failed.
  e.status = parsed.status.ok() ? expand_items(*parsed.source, scope) : std::move(parsed.status);
  if (!e.status.ok()) {
    LineCol lc = error_position(*parsed.source, e.status.error());
    e.error_at = std::to_string(lc.line) + ":" + std::to_string(lc.col) + ": " + e.status.error().message;
    return e;
  }
  e.text = to_source_text(parsed.source->tree, print_file(*parsed.source));
  // The output is a Rust file our own parser reads back.
  ParseOutcome again = lex_and_parse(e.text);
  // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
  // function that returns Expanded.
  EXPECT_TRUE(again.status.ok()) << e.text;
  return e;
}

// The return type expected under `?Send`. It is compared as tokens, so the spacing here is free.
// kSend differs only by the added Send bound.
const char* const kLocal = "-> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + 'tamblet>>";
const char* const kSend =
    "-> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + ::core::marker::Send + 'tamblet>>";

// Looked for on trait methods that end in `;`, right after `#[must_use]`, so the order of the two
// attributes is checked as well.
const char* const kWithoutBody =
    "#[allow(elided_named_lifetimes, clippy::type_complexity, clippy::type_repetition_in_bounds)]";

// Whether the printed file holds these tokens in a row.
bool has_tokens(const Expanded& e, const Vec<std::string>& part) {
  // Comparing token texts keeps the tests independent of how the printer breaks and indents lines.
  Vec<std::string> all = token_texts(e.text);
  return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
}
// Whether the printed file holds `snippet` (balanced Rust tokens).
bool has(const Expanded& e, std::string_view snippet) { return has_tokens(e, token_texts(snippet)); }

// Each item follows its own attribute: the trait asks for `?Send` and gets kLocal, while the impl
// of that trait has the plain form and gets kSend.
TEST(ExpandItems, AnnotatedItemsAtAnyModuleDepth) {
  Expanded e = run(
      "mod outer {\n"
      "  mod inner {\n"
      "    #[tamblet::tamblet(?Send)]\n"
      "    pub trait T { async fn f(&self); }\n"
      "  }\n"
      "  #[doc(hidden)] #[tamblet] impl inner::T for S { async fn f(&self) {} }\n"
      "  impl S { async fn g(&self) {} }\n"
      "  trait U { async fn h(&self); }\n"
      "}\n",
      ExpandScope::Annotated);
  ASSERT_TRUE(e.status.ok()) << e.error_at;
  EXPECT_TRUE(has(e, std::string("#[must_use] ") + kWithoutBody + " fn f<'life0, 'tamblet>"));
  EXPECT_TRUE(has(e, std::string("fn f<'life0, 'tamblet>(&'life0 self) ") + kLocal + " where 'life0: 'tamblet, Self: 'tamblet;"));
  // `#[doc(hidden)]` directly before `impl` shows that the attribute between them was cut out and
  // its neighbour kept.
  EXPECT_TRUE(has(e, "#[doc(hidden)] impl inner::T for S"));
  EXPECT_TRUE(has(e, std::string("fn f<'life0, 'tamblet>(&'life0 self) ") + kSend));
  // Unannotated items stay as written; the attribute itself is gone.
  EXPECT_TRUE(has(e, "impl S { async fn g(&self) {} }"));
  EXPECT_TRUE(has(e, "trait U { async fn h(&self); }"));
  // Given as a token list because the bracket is left open, which a snippet for has() may not do.
  // It covers both spellings used above, `#[tamblet]` and `#[tamblet::tamblet(...)]`.
  EXPECT_FALSE(has_tokens(e, {"#", "[", "tamblet"})) << e.text;
}

TEST(ExpandItems, AllTakesEveryTraitAndTraitImplNestedItemsIncluded) {
  Expanded e = run(
      "fn main() {\n"
      "  trait Local { async fn f(&self); }\n"
      "  struct S;\n"
      "  impl S { async fn g(&self) {} }\n"
      "  impl Local for S {\n"
      "    async fn f(&self) {\n"
      "      trait Deeper { async fn d(); }\n"
      "    }\n"
      "  }\n"
      "}\n"
      "#[tamblet(?Send)] trait Marked { async fn m(&self); }\n",
      ExpandScope::AllTraitsAndImpls);
  ASSERT_TRUE(e.status.ok()) << e.error_at;
  EXPECT_TRUE(has(e, std::string("#[must_use] ") + kWithoutBody + " fn f<'life0, 'tamblet>"));
  // An inherent impl is no trait impl, so it stays as written even in this scope.
  EXPECT_TRUE(has(e, "impl S { async fn g(&self) {} }"));
  // The trait inside the impl method's body, rewritten before the body moved
  // into its future.
  EXPECT_TRUE(has(e, std::string("#[must_use] ") + kWithoutBody + " fn d<'tamblet>()"));
  // An annotated item keeps its own arguments.
  EXPECT_TRUE(has(e, std::string("fn m<'life0, 'tamblet>(&'life0 self) ") + kLocal));
  // Neither the trait nor the impl may keep its `async fn f`. The search goes by name, since the
  // inherent `async fn g` rightly remains.
  EXPECT_FALSE(has(e, "async fn f")) << e.text;
  EXPECT_FALSE(has(e, "async fn d")) << e.text;
}

// An attribute on the wrong kind of item is reported at the item's first token, but wrong
// arguments or an inherent impl at the `#` of the attribute. In the last case `#[tamblet]` fills
// columns 10 to 19, so `fn` stands at 21.
TEST(ExpandItems, ErrorsStandWhereTheAttributeWouldReportThem) {
  struct Case {
    const char* source;
    ExpandScope scope;
    std::string error;
  };
  const Case cases[] = {
      {"struct A;\n#[tamblet]\nstruct S;\n", ExpandScope::Annotated,
       "3:1: expected one of: `unsafe`, `pub`, `trait`, `impl`"},
      {"mod m {\n  #[tamblet(Sync)] trait T {}\n}\n", ExpandScope::Annotated,
       "2:3: expected #[tamblet] or #[tamblet(?Send)]"},
      {"#[tamblet = \"x\"] trait T {}\n", ExpandScope::Annotated, "1:1: expected #[tamblet] or #[tamblet(?Send)]"},
      {"struct S;\n  #[tamblet] impl S { async fn f(&self) {} }\n", ExpandScope::Annotated,
       "2:3: expected a trait impl"},
      {"fn f() { #[tamblet] fn g() {} }\n", ExpandScope::AllTraitsAndImpls,
       "1:21: expected one of: `unsafe`, `pub`, `trait`, `impl`"},
  };
  // Expectations in this loop do not stop it, so one wrong case does not hide the next; the source
  // is printed to tell them apart.
  for (const Case& c : cases) {
    Expanded e = run(c.source, c.scope);
    EXPECT_FALSE(e.status.ok()) << c.source;
    EXPECT_EQ(e.error_at, c.error) << c.source;
  }
}

// Taking every trait and impl must not turn a form the attribute cannot handle into an error: such
// items are passed over, and the plain trait after them is still rewritten.
TEST(ExpandItems, AllLeavesTheFormsTheAttributeRefuses) {
  const char* source =
      "const trait C { fn f(&self); }\n"
      "default impl<T> Tr for T { async fn f(&self) {} }\n"
      "unsafe auto trait A {}\n"
      "trait T { async fn g(&self); }\n";
  Expanded e = run(source, ExpandScope::AllTraitsAndImpls);
  ASSERT_TRUE(e.status.ok()) << e.error_at;
  EXPECT_TRUE(has(e, "const trait C { fn f(&self); }"));
  EXPECT_TRUE(has(e, "default impl<T> Tr for T { async fn f(&self) {} }"));
  EXPECT_TRUE(has(e, "unsafe auto trait A {}"));
  // Looks for `g` and not `f`, because the `default impl` above keeps its `async fn f`.
  EXPECT_FALSE(has(e, "async fn g")) << e.text;
  // Annotated, the same forms are refused.
  Expanded refused = run("#[tamblet] const trait C {}\n", ExpandScope::AllTraitsAndImpls);
  // An explicit attribute is held to its grammar in this scope too. Column 12 is `const`, the
  // first token after the attribute and a space.
  EXPECT_EQ(refused.error_at, "1:12: expected one of: `unsafe`, `pub`, `trait`, `impl`");
}

// The scope decides alone here: the same trait and impl would be rewritten under
// AllTraitsAndImpls.
TEST(ExpandItems, NothingAnnotatedPrintsTheFileBack) {
  const char* source = "pub trait T { async fn f(&self); }\nimpl T for S { async fn f(&self) {} }\n";
  Expanded e = run(source, ExpandScope::Annotated);
  ASSERT_TRUE(e.status.ok()) << e.error_at;
  // Tokens are compared, not text, since the printer lays the file out anew.
  EXPECT_EQ(token_texts(e.text), token_texts(source));
}

}  // namespace
}  // namespace tamblet
