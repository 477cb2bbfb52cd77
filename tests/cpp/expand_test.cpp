// Item expansion: which members are rewritten, the attributes they get, and
// the two invocations of a store trait and its impl from start to end.
#include <gtest/gtest.h>

#include "src/lib.h"
#include "src/nesting.h"
#include "syntax/parser.h"
#include "tests/cpp/rewrite_support.h"

namespace tamblet::testing {
namespace {

// Expected on methods with a body, and also on impl methods without one: the list follows the kind
// of item as well as the body.
constexpr std::string_view kWithBody =
    "#[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression, "
    "clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding, "
    "clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, "
    "clippy::used_underscore_binding)]";
// Expected only on trait methods that end in `;`.
constexpr std::string_view kWithoutBody =
    "#[allow(elided_named_lifetimes, clippy::type_complexity, clippy::type_repetition_in_bounds)]";

// Puts a space after every part, the last one too, so that the end of one part and the start of
// the next cannot lex as a single token.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) {
    s += p;
    s += ' ';
  }
  return s;
}

// Stops before the `;` or the body, so the trait and the impl test can share it and each add its
// own ending. The two elided references become `'life0` for the receiver and `'life1` for `key`,
// and both must outlive the boxed future's `'tamblet`.
const std::string kGetSig =
    "fn get<'life0, 'life1, 'tamblet>(&'life0 self, key: &'life1 str) -> ::core::pin::Pin<Box<dyn "
    "::core::future::Future<Output = u8> + ::core::marker::Send + 'tamblet>> where 'life0: 'tamblet, "
    "'life1: 'tamblet, Self: 'tamblet";

TEST(Expand, StoreTraitFromStartToEnd) {
  Rewrite r("#[doc = \"kv\"] trait Store { async fn get(&self, key: &str) -> u8; }");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.item().kind, Item::Kind::Trait);
  EXPECT_TRUE(same_tokens(r.tree(), r.printed(),
      cat({"#[doc = \"kv\"] trait Store {", "#[must_use]", kWithoutBody, kGetSig, "; }"})));
}

// The `if let` matches `Some` against a `None`, so its branch never runs; it is there for its
// type, since `return __ret` fixes the async block's output to `u8` ahead of the written body.
// `self` is moved into `__self` inside the future, and the body's `self.v` has to follow as
// `__self.v`.
TEST(Expand, StoreImplFromStartToEnd) {
  Rewrite r("impl Store for Mem { async fn get(&self, key: &str) -> u8 { self.v } }");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.item().kind, Item::Kind::Impl);
  EXPECT_TRUE(same_tokens(r.tree(), r.printed(),
      cat({"impl Store for Mem {", kWithBody, kGetSig,
           "{ Box::pin(async move { if let ::core::option::Option::Some(__ret) = "
           "::core::option::Option::None::<u8> { #[allow(unreachable_code)] return __ret; } "
           "let __self = self; let __ret: u8 = { __self.v }; #[allow(unreachable_code)] __ret }) } }"})));
}

TEST(Expand, UserAttributesComeFirst) {
  Rewrite r("trait T { #[doc(hidden)] async fn f(&self) {} }");
  ASSERT_TRUE(r.ok()) << r.error();
  Vec<uint32_t> m = r.method_tokens(0);
  std::string want = cat({"#[doc(hidden)]", "#[must_use]", kWithBody});
  // Everything before `fn`.
  Vec<uint32_t> head;
  // A leftover `async` would land in `head` and fail the comparison, so this also checks that the
  // keyword is gone.
  for (uint32_t t : m) {
    if (r.tree().text_of(t) == "fn" && r.tree().tok(t).kind == TokKind::Ident) break;
    head.push_back(t);
  }
  EXPECT_TRUE(same_tokens(r.tree(), head, want));
}

TEST(Expand, AttributesAreCallSite) {
  Rewrite r("trait T { async fn f(&self) {} async fn g(&self); }");
  ASSERT_TRUE(r.ok()) << r.error();
  // The two methods cover both lint lists: `f` has a body and `g` has none. The scan stops at `fn`
  // because later tokens may carry spans of the input.
  for (int m = 0; m < 2; ++m) {
    Vec<uint32_t> toks = r.method_tokens(m);
    for (uint32_t t : toks) {
      if (r.tree().text_of(t) == "fn" && r.tree().tok(t).kind == TokKind::Ident) break;
      EXPECT_EQ(r.span(t), SpanId::call_site()) << render(r.tree(), toks);
    }
  }
}

// `make` has no receiver and its signature does not mention `Self`, so the body is the only place
// where it occurs. In the trait that is enough to add the `Self` bound.
TEST(Expand, TraitBodyDecidesHasSelfButImplBodyDoesNot) {
  Rewrite t("trait T { async fn make() -> u8 { Self::new().x } }");
  ASSERT_TRUE(t.ok()) << t.error();
  EXPECT_TRUE(same_tokens(t.tree(), t.sig_tokens(0),
      "fn make<'tamblet>() -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = u8> + "
      "::core::marker::Send + 'tamblet>> where Self: ::core::marker::Send + 'tamblet"));
  // The same body in an impl adds nothing: the signature ends at the boxed future, with no where
  // clause.
  Rewrite i("impl T for S { async fn make() -> u8 { Self::new().x } }");
  ASSERT_TRUE(i.ok()) << i.error();
  EXPECT_TRUE(same_tokens(i.tree(), i.sig_tokens(0),
      "fn make<'tamblet>() -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = u8> + "
      "::core::marker::Send + 'tamblet>>"));
}

// `name` becomes the suffix of the generated test's name, so it must be unique among the cases and
// made of letters and digits.
struct UnchangedCase {
  const char* name;
  const char* item;
};

class UnchangedTable : public ::testing::TestWithParam<UnchangedCase> {};

// Compares token indices rather than text, so a token that was rebuilt with the same spelling
// would still fail.
TEST_P(UnchangedTable, ComesOutAsItWentIn) {
  Rewrite r(GetParam().item);
  ASSERT_TRUE(r.ok()) << r.error();
  // The very input tokens, in input order.
  EXPECT_EQ(r.printed(), token_range(0, r.input_size)) << render(r.tree(), r.printed());
}

// Returning `impl Future` by hand, or holding an `async` block in the body, does not make a method
// a candidate; only `async fn` does.
INSTANTIATE_TEST_SUITE_P(
    Members, UnchangedTable,
    ::testing::Values(
        UnchangedCase{"NoAsyncInTrait",
                      "pub trait T: Send { const N: u8; type A; fn f(&self) -> impl Future<Output = u8>; "
                      "fn g(&self) {} m!(); }"},
        UnchangedCase{"NoAsyncInImpl",
                      "impl<'a> T for S<'a> where S<'a>: Send { const N: u8 = 1; type A = u8; "
                      "fn f(&self) -> impl Future<Output = u8> { async { 1 } } m!(); }"},
        UnchangedCase{"BodilessNonAsyncImplFunction", "impl T for S { fn g(&self); }"},
        UnchangedCase{"EmptyTrait", "trait T {}"}),
    [](const ::testing::TestParamInfo<UnchangedCase>& info) { return std::string(info.param.name); });

// When the return type names an `impl Trait` alias, the body takes the short form without the
// typed `if let`. The second item puts the alias after the method, so the aliases must be gathered
// before any method is rewritten; a single pass in member order would miss it.
TEST(Expand, AssociatedImplTraitDeclaredAfterTheMethodCounts) {
  for (const char* item : {"impl T for X { type Fut = impl Future<Output = u8>; async fn f(&self) -> Self::Fut { g() } }",
                           "impl T for X { async fn f(&self) -> Self::Fut { g() } type Fut = impl Future<Output = u8>; }"}) {
    Rewrite r(item);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(same_tokens(r.tree(), r.body_tokens(0), "{ Box::pin(async move { let __self = self; { g() } }) }"))
        << item;
  }
}

// `A` counts although it is generic and is used with other arguments than it was declared with.
// `C` does not count, because its `impl Trait` sits inside a `Box` instead of being the aliased
// type itself.
TEST(Expand, OnlyAliasesOfImplTraitTypesCount) {
  Rewrite r("impl T for X { type A<'a> = impl Trait + 'a; type B = Box<dyn Trait>; type C = Box<impl Trait>; "
            "async fn a(&self) -> Self::A<'static> { g() } async fn b(&self) -> Self::B { g() } "
            "async fn c(&self) -> Self::C { g() } }");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(same_tokens(r.tree(), r.body_tokens(0), "{ Box::pin(async move { let __self = self; { g() } }) }"));
  for (int m = 1; m <= 2; ++m) {
    Vec<uint32_t> body = r.body_tokens(m);
    // `{ Box :: pin ( async move { if`: the typed form.
    ASSERT_GT(body.size(), 9u);
    // Each `:` is a token of its own, so `{ Box : : pin ( async move {` fills indices 0 to 8. The
    // short form would have `let` at 9.
    EXPECT_EQ(r.tree().text_of(body[9]), "if") << render(r.tree(), body);
  }
}

// In an impl, a method without a body still gets the longer lint list and no `#[must_use]`. The
// plain `g` beside it must stay as written.
TEST(Expand, BodilessImplFunctionIsRewrittenInPlace) {
  Rewrite r("impl T for S { #[doc = \"x\"] async fn f(&self) -> u8; fn g(&self); }");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(same_tokens(r.tree(), r.method_tokens(0),
      cat({"#[doc = \"x\"]", kWithBody,
           "fn f<'life0, 'tamblet>(&'life0 self) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = u8> "
           "+ ::core::marker::Send + 'tamblet>> where 'life0: 'tamblet, Self: 'tamblet;"})));
  EXPECT_TRUE(same_tokens(r.tree(), r.method_tokens(1), "fn g(&self);"));
}

// The local form differs from the default by the missing `::core::marker::Send` bound on the boxed
// future. `$` holds the place of the method name, so one expected text serves both the method with
// a body and the one without.
TEST(Expand, LocalReachesEverySignature) {
  Rewrite r("impl T for S { async fn f(&self) {} async fn g(&self); }", /*is_local=*/true);
  ASSERT_TRUE(r.ok()) << r.error();
  const std::string want =
      "fn $<'life0, 'tamblet>(&'life0 self) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + "
      "'tamblet>> where 'life0: 'tamblet, Self: 'tamblet";
  std::string f = want;
  f.replace(f.find('$'), 1, "f");
  EXPECT_TRUE(same_tokens(r.tree(), r.sig_tokens(0), f));
  std::string g = want;
  g.replace(g.find('$'), 1, "g");
  EXPECT_TRUE(same_tokens(r.tree(), r.method_tokens(1), cat({kWithBody, g, ";"})));
}

// `async` is dropped while `unsafe` stays in front of `fn`.
TEST(Expand, UnsafeAsyncTraitMethod) {
  Rewrite r("trait T { async unsafe fn f(&self); }");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(same_tokens(r.tree(), r.method_tokens(0),
      cat({"#[must_use]", kWithoutBody,
           "unsafe fn f<'life0, 'tamblet>(&'life0 self) -> ::core::pin::Pin<Box<dyn "
           "::core::future::Future<Output = ()> + ::core::marker::Send + 'tamblet>> where 'life0: 'tamblet, "
           "Self: 'tamblet;"})));
}

// A method with a body ends its signature at the span of the written
// signature's last token (the compiler draws the method's span from the
// first token to the last); a method without one keeps its call-site end.
// The first method's rewrite must not reach the nodes the second shares.
TEST(Expand, ASignatureWithABodyEndsWhereTheWrittenOneEnds) {
  Rewrite t("trait T { async fn twice(&self) -> u8 { 2 } async fn get(&self) -> u8; }");
  ASSERT_TRUE(t.ok()) << t.error();
  Vec<uint32_t> twice = t.sig_tokens(0);
  ASSERT_GE(twice.size(), 2u);
  // A lifetime is two tokens, the `'` and the name, so the closing `Self: 'tamblet` has two tokens
  // that must both take the written span.
  EXPECT_EQ(t.tree().text_of(twice.back()), "tamblet");
  EXPECT_EQ(t.span(twice.back()), t.src.span_of("u8", 0));
  EXPECT_EQ(t.span(twice[twice.size() - 2]), t.src.span_of("u8", 0));  // the lifetime's `'`
  Vec<uint32_t> get = t.sig_tokens(1);
  EXPECT_EQ(t.span(get.back()), SpanId::call_site());
  EXPECT_TRUE(same_tokens(t.tree(), get,
      "fn get<'life0, 'tamblet>(&'life0 self) -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = u8> "
      "+ ::core::marker::Send + 'tamblet>> where 'life0: 'tamblet, Self: 'tamblet"));

  // Without a where clause the boxed future's last `>` is the end.
  Rewrite i("impl T for S { async fn make() -> Vec<u8> { Vec::new() } async fn other() -> u8 { 1 } }");
  ASSERT_TRUE(i.ok()) << i.error();
  Vec<uint32_t> make = i.sig_tokens(0);
  EXPECT_EQ(i.tree().text_of(make.back()), ">");
  EXPECT_EQ(i.span(make.back()), i.src.span_of(">", 1));  // after the `>` of `->`
  // Only the very last token is moved to the written span. The `>` before it, which closes `Box`,
  // keeps the call site.
  EXPECT_EQ(i.span(make[make.size() - 2]), SpanId::call_site());
  // Occurrence 0 of `u8` is the one inside `Vec<u8>`; occurrence 1 is the return type of `other`.
  EXPECT_EQ(i.span(i.sig_tokens(1).back()), i.src.span_of("u8", 1));
  EXPECT_TRUE(same_tokens(i.tree(), make,
      "fn make<'tamblet>() -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = Vec<u8>> "
      "+ ::core::marker::Send + 'tamblet>>"));
}

TEST(Expand, NoMustUseInImpls) {
  Rewrite r("impl T for S { async fn f(&self) {} }");
  ASSERT_TRUE(r.ok()) << r.error();
  Vec<uint32_t> m = r.method_tokens(0);
  for (uint32_t t : m) EXPECT_NE(r.tree().text_of(t), "must_use");
}

// Builds both lists in one tree that has no source text, with one shared `Memo`, so the second
// list must come out right after the first has been built.
TEST(LintSuppress, ListsInOrder) {
  Tree tree;
  Memo memo;
  Result<NodeId> with = lint_suppress_with_body(tree, memo);
  Result<NodeId> without = lint_suppress_without_body(tree, memo);
  ASSERT_TRUE(with.ok() && without.ok());
  Vec<uint32_t> a;
  print_node(tree, *with, a);
  Vec<uint32_t> b;
  print_node(tree, *without, b);
  EXPECT_TRUE(same_tokens(tree, a, kWithBody));
  EXPECT_TRUE(same_tokens(tree, b, kWithoutBody));
  // Call-site everywhere; only the first `:` of each `::` is joint.
  for (size_t i = 0; i < a.size(); ++i) {
    const Token& t = tree.tok(a[i]);
    EXPECT_EQ(t.span, SpanId::call_site());
    if (t.kind != TokKind::Punct) continue;
    // At the second `:` of `clippy::shadow_same` the next token is `shadow_same`, so this is false
    // and the token must not be joint, just like `#` and `,`.
    bool first_of_path_sep = tree.text_of(a[i]) == ":" && i + 1 < a.size() && tree.text_of(a[i + 1]) == ":";
    EXPECT_EQ(t.spacing == Spacing::Joint, first_of_path_sep) << i;
  }
}

// Nesting depth of `(`…`)` around `inner`.
std::string nested(int depth, std::string_view inner) {
  // `nested(2, "self.x")` gives `((self.x))`.
  return std::string(static_cast<size_t>(depth), '(') + std::string(inner) +
         std::string(static_cast<size_t>(depth), ')');
}

TEST(Expand, ABodyNestedNearTheBoundIsNotParsedAgain) {
  // The body is spliced into the future, not parsed a second time, so a body
  // within the rewriting's bound is never refused for the few levels the
  // wrapper adds; past the bound it is refused with the nesting error.
  int expanded = 0, refused = 0;
  const int bound = rewrite_nesting_bound("parentheses");
  // Tries 14 depths. The exact depth where refusal starts is not fixed here, only that both
  // outcomes occur in this range and that each refusal has the right message.
  for (int depth = bound - 12; depth <= bound + 1; ++depth) {
    std::string item = "impl T for S { async fn f(&self) -> u8 { " + nested(depth, "self.x") + " } }";
    Rewrite r(item);
    if (r.ok()) {
      ++expanded;
    } else {
      ++refused;
      // Refused by the expansion, not the parse.
      EXPECT_EQ(r.error().rfind("expand: parentheses nested more than " + std::to_string(bound) +
                                    " deep in an `async fn` that the attribute rewrites at ",
                                0),
                0u)
          << r.error();
    }
  }
  EXPECT_GT(expanded, 0);
  EXPECT_GT(refused, 0);
}

TEST(Handler, DeepArgumentPatternsGetOneErrorNeverAnInternalOne) {
  // A destructuring argument is rebound inside the future, deeper than it was
  // written. Up to the grammar's own limit the handler answers with the
  // expansion or with one nesting error at the input, never with an internal
  // error or a broken item.
  int refused = 0;
  const int bound = rewrite_nesting_bound("patterns");
  // Exactly one of these four depths must expand, as the count at the end demands three refusals.
  for (int depth : {bound - 10, bound + 10, kMaxNestingDepth - 12, kMaxNestingDepth}) {
    Handler h("impl T for S { async fn f(&self, " + nested(depth, "a, b") + ": u8) {} }");
    Vec<std::string> texts = token_texts(h.src.tree, h.run());
    ASSERT_FALSE(texts.empty());
    // An error begins with the `::` of a global path, whereas an expanded item begins with `impl`.
    if (texts[0] != ":") continue;  // expanded
    ++refused;
    // Ten tokens leave room for one invocation only: six for the path up to `compile_error` at
    // index 5, then `!`, two delimiters and the message. A second error or a leftover piece of the
    // item would raise the count.
    ASSERT_EQ(texts.size(), 10u) << render(h.src.tree, h.out);
    EXPECT_EQ(texts[5], "compile_error");
    EXPECT_NE(h.error().find("nest"), std::string::npos) << h.error();
    EXPECT_NE(h.src.tree.tok(h.out[0]).span, SpanId::call_site());
  }
  EXPECT_EQ(refused, 3);
}

}  // namespace
}  // namespace tamblet::testing
