// Body rewriting: the statements each template builds, the rebinding of each
// kind of argument, and the spans of the wrapper.
#include <gtest/gtest.h>

#include "src/return_type.h"
#include "tests/cpp/rewrite_support.h"
#include "tests/cpp/span_support.h"

namespace tamblet::testing {
namespace {

// The body (D) builds around a user block `{ B }` with output type R and
// rebinding statements L.
std::string typed(std::string_view r, std::string_view rebind, std::string_view block) {
  // The `if let` matches on `None`, so its branch does not run; it is there for type inference,
  // because `return __ret` inside it ties the output of the async block to R before the user's
  // block is reached. R therefore goes in twice: `u8` gives `None::<u8>` here and `let __ret: u8 =
  // { B };` further down. The comparison is token for token, so this text and the template it
  // mirrors have to change together.
  std::string s = "{ Box::pin(async move { if let ::core::option::Option::Some(__ret) = "
                  "::core::option::Option::None::<";
  s += r;
  s += "> { #[allow(unreachable_code)] return __ret; } ";
  // L may be empty or hold several statements; the spare spaces do not matter, since spacing is
  // not compared.
  s += rebind;
  s += " let __ret: ";
  s += r;
  s += " = ";
  s += block;
  s += "; #[allow(unreachable_code)] __ret }) }";
  return s;
}

// The form without the `__ret` guard. The caller writes all of the async block: `let _: () = ...;`
// when there is no return type, or the plain block when the method returns an associated `impl
// Trait` type.
std::string wrapped(std::string_view inner) {
  return "{ Box::pin(async move { " + std::string(inner) + " }) }";
}

// The name ends up in the test's name, so it has to be unique in the table and made of letters,
// digits and underscores, as GoogleTest requires.
struct BodyCase {
  const char* name;
  const char* item;  // the first method's body is checked
  std::string body;
};

class BodyTable : public ::testing::TestWithParam<BodyCase> {};

TEST_P(BodyTable, RewritesTheBody) {
  const BodyCase& c = GetParam();
  Rewrite r(c.item);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(same_tokens(r.tree(), r.body_tokens(0), c.body));
}

// The return type picks the form: none written gives `let _: () = ...`, a written one gives
// `typed`, and one naming an associated type that the same impl defines directly as `impl Trait`
// gives the block without annotation. Argument numbers count the receiver: in EveryKindOfArgument
// `self` is 0, `x` 1, `y` 2, `_` 3 and `(a, b)` 4, hence `__arg3` and `__arg4`. A rebinding moves
// its argument into the future even when the block does not use it, which is why `_` gets one;
// `x`, typed as a reference, gets none.
INSTANTIATE_TEST_SUITE_P(
    Bodies, BodyTable,
    ::testing::Values(
        BodyCase{"TypedOutput", "impl T for S { async fn f(&self) -> u8 { self.x } }",
                 typed("u8", "let __self = self;", "{ __self.x }")},
        BodyCase{"UnitWithoutReturnType", "impl T for S { async fn f(&mut self) {} }",
                 wrapped("let mut __self = self; let _: () = {};")},
        BodyCase{"EveryKindOfArgument",
                 "impl T for S { async fn f(mut self, x: &str, mut y: u8, _: String, (a, b): (u8, u8)) { g() } }",
                 wrapped("let mut __self = self; let mut y = y; let __arg3 = __arg3; "
                         "let __arg4 = __arg4; let (a, b) = __arg4; let _: () = { g() };")},
        BodyCase{"CfgAttributesAreCopiedOthersAreNot",
                 "impl T for S { async fn f(#[cfg(feature = \"x\")] z: u8, #[allow(unused)] w: u8, "
                 "#[cfg(a)] #[cfg(b)] (p, q): (u8, u8)) {} }",
                 wrapped("#[cfg(feature = \"x\")] let z = z; let w = w; "
                         "#[cfg(a)] #[cfg(b)] let __arg2 = __arg2; #[cfg(a)] #[cfg(b)] let (p, q) = __arg2; let _: () = {};")},
        BodyCase{"CfgPathMustBeExactlyCfg",
                 "impl T for S { async fn f(#[::cfg(a)] x: u8, #[cfg::x] y: u8) {} }",
                 wrapped("let x = x; let y = y; let _: () = {};")},
        BodyCase{"RefAndSubpatternAreDropped",
                 "impl T for S { async fn f(ref x: String, ref mut y: u8, z @ 0..=255: u8) {} }",
                 wrapped("let x = x; let mut y = y; let z = z; let _: () = {};")},
        BodyCase{"ReferenceArgumentsAreNotRebound",
                 "impl T for S { async fn f(&self, x: &mut u8, &y: &u8, (a, b): &(u8, u8)) {} }",
                 wrapped("let __self = self; let _: () = {};")},
        BodyCase{"TypedReceiverAndPatterns",
                 "impl T for S { async fn f(self: Box<Self>, [a, ..]: [u8; 2], S(c): S, &d: Ref) {} }",
                 wrapped("let __self = self; let __arg1 = __arg1; let [a, ..] = __arg1; "
                         "let __arg2 = __arg2; let S(c) = __arg2; let __arg3 = __arg3; let &d = __arg3; "
                         "let _: () = {};")},
        // The argument a `ref mut` binding borrows from is itself `mut`.
        BodyCase{"RefMutBindingInAPattern",
                 "impl T for S { async fn f(&self, (ref mut a, mut b, _): (u8, u8, u8), (mut c, ref d): (u8, u8)) {} }",
                 wrapped("let __self = self; let mut __arg1 = __arg1; let (ref mut a, mut b, _) = __arg1; "
                         "let __arg2 = __arg2; let (mut c, ref d) = __arg2; let _: () = {};")},
        BodyCase{"MutTypedReceiver", "impl T for S { async fn f(mut self: Box<Self>, s: &mut Self) {} }",
                 wrapped("let mut __self = self; let _: () = {};")},
        BodyCase{"NoReceiverNoReplacement", "impl T for S { async fn f(x: u8) -> u8 { self.x } }",
                 typed("u8", "let x = x;", "{ self.x }")},
        BodyCase{"ExplicitUnitTakesTheTypedForm", "impl T for S { async fn f() -> () {} }",
                 typed("()", "", "{}")},
        BodyCase{"ImplTraitOutputIsInferred", "impl T for S { async fn f() -> impl Display { 1 } }",
                 typed("_", "", "{ 1 }")},
        BodyCase{"NestedImplTraitOutputIsInferred",
                 "impl T for S { async fn f() -> Vec<(impl Display, Box<dyn Fn() -> impl Sized>)> { v() } }",
                 typed("Vec<(_, Box<dyn Fn() -> _>)>", "", "{ v() }")},
        BodyCase{"SelfReplacedInMacrosAndClosures",
                 "impl T for S { async fn f(&self) { println!(\"{}\", self.x); let c = || self.y; "
                 "let s = self::util(); } }",
                 wrapped("let __self = self; let _: () = { println!(\"{}\", __self.x); let c = || __self.y; "
                         "let s = self::util(); };")},
        BodyCase{"InnerAttributesStayOnTheFunctionBody",
                 "impl T for S { async fn f(&self) { #![allow(unused)] let x = 1; } }",
                 "{ #![allow(unused)] Box::pin(async move { let __self = self; let _: () = { let x = 1; }; }) }"},
        BodyCase{"AssociatedImplTraitWithoutArguments",
                 "impl T for S { type Fut = impl Future<Output = u8>; async fn f() -> Self::Fut { let a = 1; a } }",
                 wrapped("let a = 1; a")},
        BodyCase{"AssociatedImplTraitWithReceiver",
                 "impl T for S { async fn f(&self) -> Self::Fut { self.x } type Fut = impl Future; }",
                 wrapped("let __self = self; { __self.x }")},
        BodyCase{"AssociatedImplTraitDeeperInTheType",
                 "impl T for S { type Fut = impl Future; async fn f(&self) -> Option<Self::Fut> { None } }",
                 wrapped("let __self = self; { None }")},
        BodyCase{"AssociatedImplTraitWithAnEmptyRebinding",
                 "impl T for S { type Fut = impl Future; async fn f(x: &u8) -> Self::Fut { g(x) } }",
                 wrapped("{ g(x) }")},
        BodyCase{"QualifiedAssociatedTypeIsTyped",
                 "impl T for S { type Fut = impl Future; async fn f() -> <Self as Tr>::Fut { g() } }",
                 typed("<Self as Tr>::Fut", "", "{ g() }")},
        BodyCase{"OtherAssociatedTypeIsTyped",
                 "impl T for S { type Fut = impl Future; type Other = u8; async fn f() -> Self::Other { 1 } }",
                 typed("Self::Other", "", "{ 1 }")},
        BodyCase{"DeeperImplTraitAliasIsNotInTheSet",
                 "impl T for S { type Fut = Box<impl Future>; async fn f() -> Self::Fut { g() } }",
                 typed("Self::Fut", "", "{ g() }")},
        BodyCase{"TraitContextNeverSkipsTheTypedForm",
                 "trait T { type Fut; async fn f(&self) -> Self::Fut { self.g() } }",
                 typed("Self::Fut", "let __self = self;", "{ __self.g() }")}),
    [](const ::testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

TEST(TransformBlock, WrapperCarriesTheAsyncSpanAndBracesStay) {
  Rewrite r("impl T for S { async fn f(&self) -> u8 { 1 } }");
  ASSERT_TRUE(r.ok()) << r.error();
  Vec<uint32_t> body = r.body_tokens(0);
  ASSERT_GE(body.size(), 10u);
  const SpanId async_span = r.src.span_of("async");
  // The text of a whole group gives the group's span, which both of its delimiter tokens carry;
  // `delim_span` tells them apart. Occurrence 0 of `{` opens the impl, so the body's own brace is
  // number 1.
  const SpanId braces = r.src.span_of("{ 1 }");
  // `{ Box :: pin ( async move {` … `} ) }`
  EXPECT_EQ(r.tree().tok(body.front()).span, braces);
  EXPECT_EQ(r.tree().tok(body.front()).delim_span, r.src.span_of("{", 1));
  EXPECT_EQ(r.tree().tok(body.back()).span, braces);
  // `::` counts as two tokens, so 1 to 7 are `Box`, `:`, `:`, `pin`, `(`, `async` and `move`.
  for (size_t i = 1; i <= 7; ++i) {
    EXPECT_EQ(r.tree().tok(body[i]).span, async_span) << render(r.tree(), body) << " token " << i;
  }
  EXPECT_EQ(r.tree().tok(body[body.size() - 2]).span, async_span);  // `)`
  EXPECT_EQ(r.tree().tok(body[body.size() - 3]).span, async_span);  // `}` of async move
  // The template's own tokens inside are call-site.
  expect_found_spans(r, body, {{"if", 0, kFromCallSite}, {"__ret", 0, kFromCallSite}});
}

// The result stands where the user's code gives it: the final `__ret` at the
// body's value (its `}` without one), the early `return __ret` at the written
// return type, the `;` that ends the binding of the body's value at the
// body's `}`; all resolved at the call site. Each method has its own.
TEST(TransformBlock, ResultSpansAreTheUsersCode) {
  // `f` ends in a value, `g` in a statement, and `h` has no return type. Numbers given to
  // `span_of` count through the whole input, so `}` 0, 1 and 2 close `f`, `g` and `h`; numbers
  // given to `find` start again in each body.
  Rewrite r("impl T for S { async fn f(&self) -> u8 { let x = 1; x } "
            "async fn g(&self) -> Option<u8> { return None; } async fn h(&self) { work() } }");
  ASSERT_TRUE(r.ok()) << r.error();
  const SpanId cs = SpanId::call_site();
  // Takes the location out of a span that resolves at the call site, so it can be compared with a
  // plain span of the input. Tokens that are call-site altogether are compared with `cs` instead.
  auto at = [&](uint32_t token) { return r.location_if_resolved_at(r.span(token), cs); };
  Vec<uint32_t> f = r.body_tokens(0);
  // `__ret` #0 is the pattern of `Some(__ret)`, #2 the binding: call-site.
  EXPECT_EQ(r.span(r.find(f, "__ret", 0)), cs);
  EXPECT_EQ(at(r.find(f, "__ret", 1)), r.src.span_of("u8"));
  EXPECT_EQ(r.span(r.find(f, "__ret", 2)), cs);
  EXPECT_EQ(at(r.find(f, "__ret", 3)), r.src.span_of("x", 1));
  // `;` #0 ends `return __ret`, #1 the receiver's rebinding, #2 is the user's.
  EXPECT_EQ(r.span(r.find(f, ";", 0)), cs);
  EXPECT_EQ(r.span(r.find(f, ";", 2)), r.src.span_of(";", 0));
  // The user's block sits inside the binding, `let __ret: u8 = { let x = 1; x };`, so the `;` that
  // ends the binding comes after the user's own.
  EXPECT_EQ(at(r.find(f, ";", 3)), r.src.span_of("}", 0));

  Vec<uint32_t> g = r.body_tokens(1);
  // For a type of several tokens the location is the first of them, not the whole `Option<u8>`.
  EXPECT_EQ(at(r.find(g, "__ret", 1)), r.src.span_of("Option"));
  EXPECT_EQ(at(r.find(g, "__ret", 3)), r.src.span_of("}", 1));  // no value: the `}`

  Vec<uint32_t> h = r.body_tokens(2);  // `let _: () = { work() };`
  // Without a return type there is no guard, so `;` 0 ends the receiver's rebinding and 1 ends
  // `let _: () = ...`. It stands at the brace although this body has a value, `work()`.
  EXPECT_EQ(at(r.find(h, ";", 1)), r.src.span_of("}", 2));
  EXPECT_TRUE(same_tokens(r.tree(), h,
      "{ Box::pin(async move { let __self = self; let _: () = { work() }; }) }"));
}

TEST(TransformBlock, RebindingSpans) {
  Rewrite r("impl T for S { async fn f(&mut self, mut y: u8, (a, b): (u8, u8)) {} }");
  ASSERT_TRUE(r.ok()) << r.error();
  Vec<uint32_t> body = r.body_tokens(0);
  // The two numbers of a row count different things: the first counts output tokens equal to the
  // text, the second counts occurrences in the input, even inside longer words. The last row takes
  // the first token `a` of the body and the second letter `a` of the input, the first being in
  // `async`.
  expect_found_spans(r, body, {
      // `let mut __self = self;`: `mut` and `self` are the written tokens,
      // `let`, `=` and `;` call-site (`__self` below).
      {"let", 0, kFromCallSite},
      {"mut", 0, {"mut", 0}},
      {"self", 0, {"self"}},
      {"=", 0, kFromCallSite},
      // `let mut y = y;`
      {"mut", 1, {"mut", 1}},
      {"y", 0, {"y", 1}},  // 0 is in `async`
      {"y", 1, {"y", 1}},
      // `let (a, b) = { let __arg2 = __arg2; __arg2 };`
      {"a", 0, {"a", 1}},
  });
  // `__self` is located at `self` and resolved at the mixed site.
  EXPECT_EQ(r.location_if_mixed(r.span(r.find(body, "__self"))), r.src.span_of("self"));
  const SpanId arg = r.span(r.find(body, "__arg2"));
  EXPECT_EQ(r.location_if_mixed(arg), r.src.span_of("(a, b)"));
  // The signature names the argument with an identical identifier.
  Vec<uint32_t> sig = r.sig_tokens(0);
  // Under hygiene a parameter and its use are one variable when text and resolution agree. A span
  // that resolved elsewhere would leave the body's `__arg2` without a declaration.
  EXPECT_EQ(r.span(r.find(sig, "__arg2")), arg);
}

TEST(TransformBlock, InferredOutputCarriesTheImplSpan) {
  Rewrite r("impl T for S { async fn f() -> Vec<impl Display> { v() } }");
  ASSERT_TRUE(r.ok()) << r.error();
  Vec<uint32_t> body = r.body_tokens(0);
  // The output type stands twice in the body, in `None::<Vec<_>>` and in `let __ret: Vec<_>`, so
  // `_` is looked up twice. Occurrence 0 of `impl` opens the item; number 1 is the one in the
  // return type.
  expect_found_spans(r, body, {{"_", 0, {"impl", 1}}, {"_", 1, {"impl", 1}}});
  // The signature keeps the written return type.
  EXPECT_TRUE(same_tokens(r.tree(), r.sig_tokens(0),
      "fn f<'tamblet>() -> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = Vec<impl Display>> "
      "+ ::core::marker::Send + 'tamblet>>"));
}

TEST(TransformBlock, ReplaceImplTraitWithInferLeavesOtherTypes) {
  Rewrite r("trait T { fn f() -> Option<(u8, &'static dyn Display)>; }");
  ASSERT_TRUE(r.ok()) << r.error();
  NodeId ret = r.tree().find(r.tree().find(r.method(0), NodeKind::Signature), NodeKind::ReturnType);
  NodeId type = r.tree().node(ret).children.back().as_node();
  Vec<uint32_t> before = r.tokens_of(type);
  replace_impl_trait_with_infer(r.tree(), type);
  // Token indices are compared, not texts, so swapping a token for a new one with the same text
  // would fail too.
  EXPECT_EQ(r.tokens_of(type), before);
}

TEST(TransformBlock, ContainsAssociatedTypeImplTraitIsFalseInATrait) {
  Rewrite r("trait T { fn f() -> Self::Fut; }");
  ASSERT_TRUE(r.ok()) << r.error();
  NodeId ret = r.tree().find(r.tree().find(r.method(0), NodeKind::Signature), NodeKind::ReturnType);
  NodeId type = r.tree().node(ret).children.back().as_node();
  IdentSet set{"Fut"};
  // `Self::Fut` is spelled the same in the three calls, so the answer comes from the context: a
  // trait gives false, an impl gives true when its set holds `Fut` and false when it holds just
  // `Other`.
  EXPECT_FALSE(contains_associated_type_impl_trait(r.tree(), Context::of_trait(NodeId{}, NodeId{}), type));
  EXPECT_TRUE(contains_associated_type_impl_trait(r.tree(), Context::of_impl(NodeId{}, &set), type));
  IdentSet other{"Other"};
  EXPECT_FALSE(contains_associated_type_impl_trait(r.tree(), Context::of_impl(NodeId{}, &other), type));
}

TEST(TransformBlock, ABodyOfANonAsyncSignatureIsAnInternalError) {
  Rewrite r("impl T for S { fn f(&self) {} }");
  ASSERT_TRUE(r.ok()) << r.error();
  NodeId m = r.method(0);
  // `Rewrite` accepts a method that is not `async`, so the error is provoked by a direct call. An
  // `async` signature is a precondition of `transform_block`; a breach comes back as a failed
  // `Status`, which the caller has to check.
  Status st = transform_block(r.tree(), Context::of_trait(NodeId{}, NodeId{}),
                              r.tree().find(m, NodeKind::Signature), r.tree().find(m, NodeKind::Block));
  ASSERT_FALSE(st.ok());
  EXPECT_TRUE(st.error().message.starts_with("internal error:")) << st.error().message;
}

}  // namespace
}  // namespace tamblet::testing
