// Signature rewriting: whole signatures as text, and the spans the rewriting
// gives the tokens it creates or moves.
#include <gtest/gtest.h>

#include "syntax/parser.h"
#include "tests/cpp/rewrite_support.h"
#include "tests/cpp/span_support.h"

namespace tamblet::testing {
namespace {

constexpr SpanId kCall = SpanId::call_site();

// Punctuation is one character per token, so `::` is a joint `:` and an alone `:`, `->` is a joint
// `-` and an alone `>`, and a lifetime such as `'life0` is a joint `'` followed by a word. A row
// with '-' leaves the spacing unchecked.
struct ExpectedToken {
  std::string_view text;
  SpanId span;
  char spacing;  // 'J' joint, 'A' alone, '-' not punctuation
};

// The worked example: a bodiless trait method, not `?Send`, token by token.
TEST(TransformSig, WorkedExampleTokenForToken) {
  Rewrite r("trait T { async fn f(&self, x: &str) -> u8; }");
  ASSERT_TRUE(r.ok()) << r.error();
  const Source& s = r.src;
  // An elided lifetime keeps the span of its `&` wherever it is written: `'life0` goes with the
  // first, `'life1` with the second.
  const SpanId amp0 = s.span_of("&", 0);
  const SpanId amp1 = s.span_of("&", 1);
  // Both parentheses carry the span of the whole group. The added `>` carries it too, while the
  // added `<` takes the span of the method's name, since the input has neither bracket.
  const SpanId args = s.span_of("(&self, x: &str)");
  // Occurrence 0 of `f` is the first letter of `fn`.
  const SpanId name = s.span_of("f", 1);
  // `'tamblet` is declared at the method's `async`, resolved at the call site.
  const SpanId future = r.tree().resolved_at(s.span_of("async"), kCall);
  // The rows run in output order: parameter list, arguments, return type, where clause. Written
  // tokens keep their own spans, down to the comma after `self`, but `fn` stands at `async`.
  // `'tamblet` appears with different spans: its declaration is located at `async`, the return
  // type and the `Self` bound have it call-site, and the predicates of `'life0` and `'life1` have
  // it at their `&`. The last two `>` of the return type close `Box` and `Pin`, the first of them
  // joint.
  Vec<ExpectedToken> want = {
      {"fn", s.span_of("async"), '-'}, {"f", name, '-'}, {"<", name, 'A'},
      {"'", amp0, 'J'}, {"life0", amp0, '-'}, {",", kCall, 'A'},
      {"'", amp1, 'J'}, {"life1", amp1, '-'}, {",", kCall, 'A'},
      {"'", future, 'J'}, {"tamblet", future, '-'}, {">", args, 'A'},
      {"(", args, '-'}, {"&", amp0, 'A'}, {"'", amp0, 'J'}, {"life0", amp0, '-'},
      {"self", s.span_of("self"), '-'}, {",", s.span_of(","), 'A'}, {"x", s.span_of("x"), '-'},
      {":", s.span_of(":"), 'A'}, {"&", amp1, 'A'}, {"'", amp1, 'J'}, {"life1", amp1, '-'},
      {"str", s.span_of("str"), '-'}, {")", args, '-'},
      {"-", s.span_of("-"), 'J'}, {">", s.span_of(">"), 'A'},
      {":", kCall, 'J'}, {":", kCall, 'A'}, {"core", kCall, '-'}, {":", kCall, 'J'}, {":", kCall, 'A'},
      {"pin", kCall, '-'}, {":", kCall, 'J'}, {":", kCall, 'A'}, {"Pin", kCall, '-'}, {"<", kCall, 'A'},
      {"Box", kCall, '-'}, {"<", kCall, 'A'}, {"dyn", kCall, '-'}, {":", kCall, 'J'}, {":", kCall, 'A'},
      {"core", kCall, '-'}, {":", kCall, 'J'}, {":", kCall, 'A'}, {"future", kCall, '-'},
      {":", kCall, 'J'}, {":", kCall, 'A'}, {"Future", kCall, '-'}, {"<", kCall, 'A'},
      {"Output", kCall, '-'}, {"=", kCall, 'A'}, {"u8", s.span_of("u8"), '-'},
      {">", kCall, 'A'}, {"+", kCall, 'A'}, {":", kCall, 'J'}, {":", kCall, 'A'}, {"core", kCall, '-'},
      {":", kCall, 'J'}, {":", kCall, 'A'}, {"marker", kCall, '-'}, {":", kCall, 'J'}, {":", kCall, 'A'},
      {"Send", kCall, '-'}, {"+", kCall, 'A'}, {"'", kCall, 'J'}, {"tamblet", kCall, '-'},
      {">", kCall, 'J'}, {">", kCall, 'A'},
      {"where", kCall, '-'},
      {"'", amp0, 'J'}, {"life0", amp0, '-'}, {":", amp0, 'A'}, {"'", amp0, 'J'}, {"tamblet", amp0, '-'},
      {",", kCall, 'A'},
      {"'", amp1, 'J'}, {"life1", amp1, '-'}, {":", amp1, 'A'}, {"'", amp1, 'J'}, {"tamblet", amp1, '-'},
      {",", kCall, 'A'},
      {"Self", kCall, '-'}, {":", kCall, 'A'}, {"'", kCall, 'J'}, {"tamblet", kCall, '-'},
  };
  Vec<uint32_t> got = r.sig_tokens(0);
  Vec<std::string> texts = token_texts(r.tree(), got);
  // The loop indexes `got` and `texts` up to the length of `want`, so the lengths have to agree
  // before it starts.
  ASSERT_EQ(got.size(), want.size()) << render(r.tree(), got);
  for (size_t i = 0; i < want.size(); ++i) {
    const Token& t = r.tree().tok(got[i]);
    EXPECT_EQ(texts[i], want[i].text) << "token " << i;
    EXPECT_EQ(t.span, want[i].span) << "token " << i << " `" << texts[i] << "` has "
                                    << s.describe(t.span) << ", want " << s.describe(want[i].span);
    if (want[i].spacing != '-') {
      EXPECT_EQ(t.spacing == Spacing::Joint ? 'J' : 'A', want[i].spacing) << "token " << i;
    }
  }
  // The `;` stays after the signature, and the method carries the trait marker
  // and the without-body lint list.
  EXPECT_TRUE(same_tokens(r.tree(), r.method_tokens(0),
      "#[must_use] #[allow(elided_named_lifetimes, clippy::type_complexity, "
      "clippy::type_repetition_in_bounds)] fn f<'life0, 'life1, 'tamblet>(&'life0 self, x: &'life1 str) "
      "-> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = u8> + ::core::marker::Send + 'tamblet>> "
      "where 'life0: 'tamblet, 'life1: 'tamblet, Self: 'tamblet;"));
}

// `$` marks the place of the output type and has to occur in both patterns: if it were missing,
// `find` in `future` would give `npos` and `replace` would throw `std::out_of_range`.
constexpr std::string_view kSendFuture =
    "::core::pin::Pin<Box<dyn ::core::future::Future<Output = $> + ::core::marker::Send + 'tamblet>>";
constexpr std::string_view kLocalFuture = "::core::pin::Pin<Box<dyn ::core::future::Future<Output = $> + 'tamblet>>";

// "-> <future of T>" with `$` in `pattern` standing for T.
std::string future(std::string_view output, bool local = false) {
  // Works on a copy and swaps the one character `$` for the whole type: `future("u8", true)` gives
  // `::core::pin::Pin<Box<dyn ::core::future::Future<Output = u8> + 'tamblet>>`. The rows write
  // the arrow in front of it themselves.
  std::string s(local ? kLocalFuture : kSendFuture);
  s.replace(s.find('$'), 1, output);
  return s;
}

struct SigCase {
  const char* name;
  const char* item;    // an annotated trait or impl; the first method is checked
  // Passed on to `Rewrite`. When true, the future has no `Send` bound, and the predicate on `Self`
  // shrinks to `'tamblet` even for a default body, because a future that need not be `Send` asks
  // nothing of what it captures.
  bool local;
  std::string signature;  // the expected signature, without attributes or body
};

// Two orders run through the table. In the parameter list the new lifetimes go after the leading
// written ones and before the types: `<'a, T>` becomes `<'a, 'life0, 'tamblet, T>`. In the where
// clause the predicates already written come first, then those for declared lifetimes and type
// parameters, then the elided lifetimes, and `Self` last. The order is part of the expected text,
// so a change that merely reorders predicates fails here.
class SignatureTable : public ::testing::TestWithParam<SigCase> {};

TEST_P(SignatureTable, RewritesTheSignature) {
  const SigCase& c = GetParam();
  Rewrite r(c.item, c.local);
  ASSERT_TRUE(r.ok()) << r.error();
  // Line breaks and spaces in a row are free, but a trailing `+`, as in `T: 'tamblet +`, is a
  // token and has to be written out.
  EXPECT_TRUE(same_tokens(r.tree(), r.sig_tokens(0), c.signature));
}

// The bound on `Self` follows what the future of a default body holds. `&self` is a shared
// reference, which is `Send` when `Self` is `Sync`; `self`, `Box<Self>` and `&mut self` need
// `Self: Send`; `Arc<Self>` needs both. A supertrait that already gives one drops it: `trait Tr:
// Send` with `Arc<Self>` leaves `Sync + 'tamblet`. Without a body, or in an impl, `'tamblet` alone
// is left. Positional names count the receiver, so `(a, b)` is `__arg1` after `&self` and `__arg0`
// when it comes first.
INSTANTIATE_TEST_SUITE_P(
    Signatures, SignatureTable,
    ::testing::Values(
        SigCase{"NoReturnType", "trait T { async fn f(&self); }", false,
                "fn f<'life0, 'tamblet>(&'life0 self) -> " + future("()") +
                    " where 'life0: 'tamblet, Self: 'tamblet"},
        SigCase{"ReturnTypeCopiedAsWritten", "trait T { async fn f(&self) -> impl Iterator<Item = &str>; }", false,
                "fn f<'life0, 'tamblet>(&'life0 self) -> " + future("impl Iterator<Item = &str>") +
                    " where 'life0: 'tamblet, Self: 'tamblet"},
        SigCase{"NoSelfNoArguments", "trait T { async fn make() -> u8; }", false,
                "fn make<'tamblet>() -> " + future("u8")},
        SigCase{"DefaultBodyUsingSelfWithoutReceiver", "trait T { async fn make() -> u8 { Self::N } }", false,
                "fn make<'tamblet>() -> " + future("u8") + " where Self: ::core::marker::Send + 'tamblet"},
        SigCase{"DefaultBodySharedReceiver", "trait T { async fn f(&self) {} }", false,
                "fn f<'life0, 'tamblet>(&'life0 self) -> " + future("()") +
                    " where 'life0: 'tamblet, Self: ::core::marker::Sync + 'tamblet"},
        SigCase{"SyncSupertraitDropsSync", "trait Tr: Sync { async fn f(&self) {} }", false,
                "fn f<'life0, 'tamblet>(&'life0 self) -> " + future("()") +
                    " where 'life0: 'tamblet, Self: 'tamblet"},
        SigCase{"ArcSelfDefault", "trait Tr { async fn f(self: Arc<Self>) {} }", false,
                "fn f<'tamblet>(self: Arc<Self>) -> " + future("()") +
                    " where Self: ::core::marker::Sync + ::core::marker::Send + 'tamblet"},
        SigCase{"ArcSelfDefaultWithSendSupertrait", "trait Tr: Send { async fn f(self: std::sync::Arc<Self>) {} }",
                false,
                "fn f<'tamblet>(self: std::sync::Arc<Self>) -> " + future("()") +
                    " where Self: ::core::marker::Sync + 'tamblet"},
        SigCase{"ArcOfOtherIsSend", "trait Tr { async fn f(self: Arc<Other>) {} }", false,
                "fn f<'tamblet>(self: Arc<Other>) -> " + future("()") +
                    " where Self: ::core::marker::Send + 'tamblet"},
        // Receivers whose future holds `Self` behind more than one layer.
        SigCase{"RefArcSelfDefault", "trait Tr { async fn f(self: &Arc<Self>) {} }", false,
                "fn f<'life0, 'tamblet>(self: &'life0 Arc<Self>) -> " + future("()") +
                    " where 'life0: 'tamblet, Self: ::core::marker::Sync + ::core::marker::Send + 'tamblet"},
        SigCase{"MutRefArcSelfDefaultWithSyncSupertrait",
                "trait Tr: Sync { async fn f(self: &mut Arc<Self>) {} }", false,
                "fn f<'life0, 'tamblet>(self: &'life0 mut Arc<Self>) -> " + future("()") +
                    " where 'life0: 'tamblet, Self: ::core::marker::Send + 'tamblet"},
        SigCase{"PinRefSelfDefault", "trait Tr { async fn f(self: Pin<&Self>) {} }", false,
                "fn f<'life0, 'tamblet>(self: Pin<&'life0 Self>) -> " + future("()") +
                    " where 'life0: 'tamblet, Self: ::core::marker::Sync + 'tamblet"},
        SigCase{"PinArcSelfWithoutDefaultOnlyOutlives", "trait Tr { async fn f(self: Pin<Arc<Self>>); }", false,
                "fn f<'tamblet>(self: Pin<Arc<Self>>) -> " + future("()") + " where Self: 'tamblet"},
        SigCase{"MutRefReceiverDefault", "trait Tr { async fn f(&mut self) {} }", false,
                "fn f<'life0, 'tamblet>(&'life0 mut self) -> " + future("()") +
                    " where 'life0: 'tamblet, Self: ::core::marker::Send + 'tamblet"},
        SigCase{"ByValueReceiverDefault", "trait Tr { async fn f(self) {} }", false,
                "fn f<'tamblet>(self) -> " + future("()") + " where Self: ::core::marker::Send + 'tamblet"},
        SigCase{"BoxedReceiverDefault", "trait Tr { async fn f(self: Box<Self>) {} }", false,
                "fn f<'tamblet>(self: Box<Self>) -> " + future("()") +
                    " where Self: ::core::marker::Send + 'tamblet"},
        SigCase{"SelfRefTypeIsSync", "trait Tr { async fn f(self: &Self) {} }", false,
                "fn f<'life0, 'tamblet>(self: &'life0 Self) -> " + future("()") +
                    " where 'life0: 'tamblet, Self: ::core::marker::Sync + 'tamblet"},
        SigCase{"SelfMutRefTypeIsSend", "trait Tr { async fn f(self: &mut Self) {} }", false,
                "fn f<'life0, 'tamblet>(self: &'life0 mut Self) -> " + future("()") +
                    " where 'life0: 'tamblet, Self: ::core::marker::Send + 'tamblet"},
        SigCase{"ImplMethodOnlyOutlives", "impl Tr for S { async fn f(self: Arc<Self>) {} }", false,
                "fn f<'tamblet>(self: Arc<Self>) -> " + future("()") + " where Self: 'tamblet"},
        SigCase{"LocalDropsSend", "trait Tr { async fn f(&self) -> u8 { 1 } }", true,
                "fn f<'life0, 'tamblet>(&'life0 self) -> " + future("u8", true) +
                    " where 'life0: 'tamblet, Self: 'tamblet"},
        SigCase{"TypeParameterPrintsAfterLifetimes", "trait Tr { async fn f<T>(&self, t: T); }", false,
                "fn f<'life0, 'tamblet, T>(&'life0 self, t: T) -> " + future("()") +
                    " where T: 'tamblet +, 'life0: 'tamblet, Self: 'tamblet"},
        SigCase{"NewLifetimesFollowTheLeadingLifetimes",
                "trait Tr { async fn f<'a, T>(&self, x: &'a T); }", false,
                "fn f<'a, 'life0, 'tamblet, T>(&'life0 self, x: &'a T) -> " + future("()") +
                    " where 'a: 'tamblet +, T: 'tamblet +, 'life0: 'tamblet, Self: 'tamblet"},
        SigCase{"NewLifetimeAfterATrailingComma", "trait Tr { async fn f<'a,>(x: &'a u8); }", false,
                "fn f<'a, 'tamblet>(x: &'a u8) -> " + future("()") + " where 'a: 'tamblet +"},
        SigCase{"ALifetimeAfterATypeParameterStaysThere", "trait Tr { async fn f<T, 'a>(x: &'a T); }", false,
                "fn f<'tamblet, T, 'a>(x: &'a T) -> " + future("()") + " where T: 'tamblet +, 'a: 'tamblet +"},
        SigCase{"TypeParameterBoundsMoveToWhere", "trait Tr { async fn f<T: Clone + Send>(t: T); }", false,
                "fn f<'tamblet, T>(t: T) -> " + future("()") + " where T: 'tamblet + Clone + Send"},
        SigCase{"TypeParameterDefaultStays", "trait Tr { async fn f<T: Clone = u8>(t: T); }", false,
                "fn f<'tamblet, T = u8>(t: T) -> " + future("()") + " where T: 'tamblet + Clone"},
        SigCase{"AttributedTypeParameterKeepsItsBounds", "trait Tr { async fn f<#[cfg(test)] T: Clone>(); }", false,
                "fn f<'tamblet, #[cfg(test)] T: Clone + 'tamblet>() -> " + future("()")},
        SigCase{"AttributedLifetimeGetsAColon", "trait Tr { async fn f<#[a] 'a, #[b] 'b: 'a>(); }", false,
                "fn f<#[a] 'a: 'tamblet, #[b] 'b: 'a + 'tamblet, 'tamblet>() -> " + future("()")},
        SigCase{"OwnLifetimeParameter", "trait Tr { async fn f<'a>(&'a self); }", false,
                "fn f<'a, 'tamblet>(&'a self) -> " + future("()") + " where 'a: 'tamblet +, Self: 'tamblet"},
        SigCase{"LifetimeParameterBounds", "trait Tr { async fn f<'a, 'b: 'a + 'static>(x: &'a u8, y: &'b u8); }",
                false,
                "fn f<'a, 'b, 'tamblet>(x: &'a u8, y: &'b u8) -> " + future("()") +
                    " where 'a: 'tamblet +, 'b: 'tamblet + 'a + 'static"},
        SigCase{"ConstParameterUntouched", "trait Tr { async fn f<const N: usize>(); }", false,
                "fn f<'tamblet, const N: usize>() -> " + future("()")},
        SigCase{"ImplLifetimeNamedByAnArgument", "impl<'a> Tr for S<'a> { async fn f(&self, x: &'a str) {} }", false,
                "fn f<'life0, 'tamblet>(&'life0 self, x: &'a str) -> " + future("()") +
                    " where 'a: 'tamblet, 'life0: 'tamblet, Self: 'tamblet"},
        SigCase{"ImplLifetimesInDeclarationOrder",
                "impl<'b, 'a: 'b> Tr<'a, 'b> for X { async fn f(x: &'a u8, y: &'b u8) {} }", false,
                "fn f<'tamblet>(x: &'a u8, y: &'b u8) -> " + future("()") + " where 'b: 'tamblet, 'a: 'tamblet"},
        SigCase{"UnnamedImplLifetimeGetsNothing", "impl<'a, T> Tr for S<'a, T> { async fn f(t: T) {} }", false,
                "fn f<'tamblet>(t: T) -> " + future("()")},
        SigCase{"WildcardLifetimeArgument", "trait Tr { async fn f(&self, x: Wrapper<'_>); }", false,
                "fn f<'life0, 'life1, 'tamblet>(&'life0 self, x: Wrapper<'life1>) -> " + future("()") +
                    " where 'life0: 'tamblet, 'life1: 'tamblet, Self: 'tamblet"},
        SigCase{"ExistingWhereClauseKeepsItsPredicatesFirst",
                "trait Tr { async fn f<T>(t: T) where T: Clone,; }", false,
                "fn f<'tamblet, T>(t: T) -> " + future("()") + " where T: Clone, T: 'tamblet +"},
        SigCase{"ExistingWhereClauseWithoutTrailingComma", "trait Tr { async fn f<T>(t: T) where T: Clone; }", false,
                "fn f<'tamblet, T>(t: T) -> " + future("()") + " where T: Clone, T: 'tamblet +"},
        SigCase{"MutAndRefBindingsLoseTheirKeywords",
                "trait Tr { async fn f(mut x: u8, ref y: u8, ref mut z: u8, mut w @ 0..=255: u8); }", false,
                "fn f<'tamblet>(x: u8, y: u8, z: u8, w @ 0..=255: u8) -> " + future("()")},
        SigCase{"ReferenceTypedPatternsStay", "trait Tr { async fn f(mut x: &mut u8, &(a, b): &(u8, u8)); }", false,
                "fn f<'life0, 'life1, 'tamblet>(mut x: &'life0 mut u8, &(a, b): &'life1 (u8, u8)) -> " +
                    future("()") + " where 'life0: 'tamblet, 'life1: 'tamblet"},
        SigCase{"DestructuringPatternsArePositional",
                "trait Tr { async fn f(&self, (a, b): (u8, u8), (mut c, d): (u8, u8), _: u8, S { e }: S); }",
                false,
                "fn f<'life0, 'tamblet>(&'life0 self, __arg1: (u8, u8), mut __arg2: (u8, u8), __arg3: u8, "
                "__arg4: S) -> " + future("()") + " where 'life0: 'tamblet, Self: 'tamblet"},
        SigCase{"PositionWithoutReceiver", "trait Tr { async fn f((a, b): (u8, u8)); }", false,
                "fn f<'tamblet>(__arg0: (u8, u8)) -> " + future("()")},
        SigCase{"ByValueReceiversLoseMut", "impl Tr for S { async fn f(mut self) {} }", false,
                "fn f<'tamblet>(self) -> " + future("()") + " where Self: 'tamblet"},
        SigCase{"TypedReceiverLosesMut", "impl Tr for S { async fn f(mut self: Box<Self>) {} }", false,
                "fn f<'tamblet>(self: Box<Self>) -> " + future("()") + " where Self: 'tamblet"},
        SigCase{"ImplTraitArgument", "trait Tr { async fn f(x: impl Display, y: &impl AsRef<str>); }", false,
                "fn f<'life0, 'tamblet>(x: impl 'tamblet + Display, y: &'life0 (impl 'tamblet + AsRef<str>)) -> " +
                    future("()") + " where 'life0: 'tamblet"},
        SigCase{"QualifiersOtherThanAsyncStay", "trait Tr { async unsafe fn f(); }", false,
                "unsafe fn f<'tamblet>() -> " + future("()")}),
    [](const ::testing::TestParamInfo<SigCase>& info) { return std::string(info.param.name); });

// ---- spans of the pieces the rewriting adds ----

// The inferred bounds of a default method stand at the receiver's `self`
// (resolved at the call site); each method has its own, and without a
// receiver they stay call-site.
TEST(TransformSig, InferredBoundsStandAtTheReceiver) {
  // `a` and `b` each have a `self` for their bounds to stand at; `c` has none and gets its bound
  // because its body uses `Self`. The search is by exact letters, so `Self` does not count as
  // `self`: occurrence 0 is in `a` and 1 in `b`.
  Rewrite r("trait Tr { async fn a(&self) {} async fn b(self: Arc<Self>) {} async fn c() { Self::x() } }");
  ASSERT_TRUE(r.ok()) << r.error();
  const SpanId cs = SpanId::call_site();
  auto at = [&](uint32_t token) { return r.location_if_resolved_at(r.span(token), cs); };
  Vec<uint32_t> a = r.sig_tokens(0);
  // The anchor is the first `Self` token. In `a` that is the one in the where clause; in `b` it
  // would be the one inside `Arc<Self>`, so this check does not carry over to it.
  expect_run_spans(r, a, "Self", {{":", kFromCallSite}});
  // `::core::marker::Sync` (the fourth `core`, the second `marker`), then a
  // call-site `+`.
  EXPECT_EQ(at(r.find(a, "core", 3)), r.src.span_of("self", 0));
  EXPECT_EQ(at(r.find(a, "marker", 1)), r.src.span_of("self", 0));
  EXPECT_EQ(at(r.find(a, "Sync")), r.src.span_of("self", 0));
  EXPECT_EQ(r.span(r.find(a, "+", 2)), cs);  // #0 and #1 are the return type's
  Vec<uint32_t> b = r.sig_tokens(1);
  // `Arc<Self>` brings two bounds, and both stand at the same `self`. The future's type has no
  // `Sync`, so here the first one found is already the bound.
  EXPECT_EQ(at(r.find(b, "Sync")), r.src.span_of("self", 1));
  EXPECT_EQ(at(r.find(b, "Send", 1)), r.src.span_of("self", 1));  // #0 is the future's
  Vec<uint32_t> c = r.sig_tokens(2);
  // Number 0 is the future's `Send` here as well. Without a receiver the input has no `self` for
  // the bound to stand at.
  EXPECT_EQ(r.span(r.find(c, "Send", 1)), cs);
  EXPECT_TRUE(same_tokens(r.tree(), a,
      "fn a<'life0, 'tamblet>(&'life0 self) -> " + future("()") +
          " where 'life0: 'tamblet, Self: ::core::marker::Sync + 'tamblet"));
}

TEST(TransformSig, NoReturnTypeGivesACallSiteArrowAndUnit) {
  Rewrite r("trait T { async fn f(); }");
  ASSERT_TRUE(r.ok()) << r.error();
  expect_found_spans(r, r.sig_tokens(0), {
      {"-", 0, kFromCallSite},
      {"(", 1, kFromCallSite},  // `(` of `Output = ()`
  });
}

TEST(TransformSig, AngleBracketsOfANewParameterList) {
  Rewrite r("trait T { async fn make() -> u8; }");
  ASSERT_TRUE(r.ok()) << r.error();
  // The input has neither bracket, so the opening one takes the span of the name before it and the
  // closing one that of the argument group after it. An empty `()` is still a group with a span,
  // so this works for a method without arguments.
  expect_found_spans(r, r.sig_tokens(0), {{"<", 0, {"make"}}, {">", 0, {"()"}}});
}

TEST(TransformSig, PresentAngleBracketsKeepTheirSpans) {
  Rewrite r("trait T { async fn make<T>(t: T); }");
  ASSERT_TRUE(r.ok()) << r.error();
  // `'tamblet` is put inside the list the user wrote, so both brackets are written tokens and keep
  // their places, unlike those of a newly made list.
  expect_found_spans(r, r.sig_tokens(0), {{"<", 0, {"<"}}, {">", 0, {">"}}});
}

TEST(TransformSig, MovedBoundsCarryTheColonSpan) {
  Rewrite r("trait Tr { async fn f<T: Clone + Send>(t: T); }");
  ASSERT_TRUE(r.ok()) << r.error();
  // `where T : 'tamblet + Clone + Send`: the T, the colon, `'tamblet` and the
  // first `+`, then the written bounds with their own spans.
  const SpanFrom colon{":"};
  // Occurrence 0 of `T` is in `Tr`, so the parameter is number 1. The first `:` of the input is
  // the one after it, as `t: T` comes later. The two `+` tokens are expected at different places:
  // the first is added and takes the colon's span, the second is the written one.
  expect_run_spans(r, r.sig_tokens(0), "where", {
      {"T", {"T", 1}}, {":", colon}, {"'", colon}, {"tamblet", colon}, {"+", colon},
      {"Clone", {"Clone"}}, {"+", {"+"}}, {"Send", {"Send"}},
  });
}

TEST(TransformSig, UnboundedParameterBoundSpanIsItsName) {
  Rewrite r("trait Tr { async fn f<'a, U>(x: &'a U); }");
  ASSERT_TRUE(r.ok()) << r.error();
  // `'a : 'tamblet +` at the span of `'a`, then `, U : 'tamblet +` at `U`;
  // the separator is call-site.
  const SpanFrom a{"'a"}, u{"U"};
  // With no colon in the input, the parameter's own name gives its span to the whole predicate,
  // trailing `+` included. The `'` and the `a` share the span of the whole lifetime. As the run
  // goes past the separator, it also fixes the order of the predicates: `'a` before `U`, as
  // declared.
  expect_run_spans(r, r.sig_tokens(0), "where", {
      {"'", a}, {"a", a}, {":", a}, {"'", a}, {"tamblet", a}, {"+", a},
      {",", kFromCallSite},
      {"U", u}, {":", u}, {"'", u}, {"tamblet", u}, {"+", u},
  });
}

TEST(TransformSig, AttributedParameterGetsCallSiteColonAndBound) {
  Rewrite r("trait Tr { async fn f<#[cfg(test)] T>(); }");
  ASSERT_TRUE(r.ok()) << r.error();
  // A parameter with an attribute keeps its bound in the list, `#[cfg(test)] T: 'tamblet`. In a
  // where clause the bound would still name `T` after `cfg` had removed the parameter.
  expect_run_spans(r, r.sig_tokens(0), "T", {{":", kFromCallSite}, {"'", kFromCallSite}});
}

TEST(TransformSig, OuterLifetimePredicateUsesTheHeaderSpan) {
  Rewrite r("impl<'a> Tr for S<'a> { async fn f(&self, x: &'a str) {} }");
  ASSERT_TRUE(r.ok()) << r.error();
  const SpanFrom header{"'a", 0};  // in `impl<'a>`
  // The input has `'a` in the header, in `S<'a>` and in the argument. The predicate takes the
  // first, although it is the argument that calls for it. Unlike the predicate of a method's own
  // parameter it has no trailing `+`, so the comma follows `'tamblet` at once.
  expect_run_spans(r, r.sig_tokens(0), "where", {
      {"'", header}, {"a", header}, {":", header}, {"'", header}, {"tamblet", header},
      {",", kFromCallSite},
  });
}

TEST(TransformSig, PositionalNamesResolveAtMixedSiteWithThePatternLocation) {
  Rewrite r("trait Tr { async fn f(&self, (mut a, b): (u8, u8), _: u8); }");
  ASSERT_TRUE(r.ok()) << r.error();
  Vec<uint32_t> sig = r.sig_tokens(0);
  // The receiver is argument 0, so the tuple pattern becomes `__arg1` and `_` becomes `__arg2`.
  // The name is new, but the `mut` from inside the pattern moves in front of it as the written
  // token, giving `mut __arg1: (u8, u8)`.
  uint32_t arg1 = r.find(sig, "__arg1");
  EXPECT_EQ(r.location_if_mixed(r.span(arg1)), r.src.span_of("(mut a, b)"));
  EXPECT_EQ(r.span(r.find(sig, "mut")), r.src.span_of("mut"));
  EXPECT_EQ(r.location_if_mixed(r.span(r.find(sig, "__arg2"))), r.src.span_of("_"));
}

TEST(TransformSig, ImplTraitBoundCarriesTheImplSpan) {
  Rewrite r("trait Tr { async fn f(x: &impl Display); }");
  ASSERT_TRUE(r.ok()) << r.error();
  // The argument becomes `x: &'life0 (impl 'tamblet + Display)`. The parentheses are needed
  // because Rust does not accept a list of bounds joined by `+` directly under `&`. Parenthesis 0
  // opens the argument list.
  expect_found_spans(r, r.sig_tokens(0), {
      {"tamblet", 1, {"impl"}},  // the first is the parameter
      {"+", 0, {"impl"}},
      {"(", 1, {"&"}},  // the added parentheses
  });
}

TEST(PositionalArg, EqualCallsGiveEqualIdentifiers) {
  // The pattern is parsed on its own, with no method around it, so that `positional_arg` can be
  // called directly. `shared` has to point at the tree before parsing starts, and the same tree
  // goes to `positional_arg`, because the node id in `*pat` belongs to it.
  Source s("(a, b)");
  ParseShared shared;
  shared.tree = &s.tree;
  Parser p(shared, 0, s.size(), SpanId::call_site());
  Result<NodeId> pat = p.parse_pat();
  ASSERT_TRUE(pat.ok());
  uint32_t x = positional_arg(s.tree, 3, *pat);
  uint32_t y = positional_arg(s.tree, 3, *pat);
  EXPECT_EQ(s.tree.text_of(x), "__arg3");
  EXPECT_EQ(s.tree.text_of(y), "__arg3");
  EXPECT_FALSE(s.tree.tok(x).raw);
  EXPECT_EQ(s.tree.tok(x).span, s.tree.tok(y).span);
  // Two calls leave one derivation, so the second uses the span made for the first. A signature
  // and a body that ask for the name separately therefore get the same identifier.
  EXPECT_EQ(s.tree.derivations.size(), 1u);
  EXPECT_EQ(s.tree.text_of(positional_arg(s.tree, 10, *pat)), "__arg10");
}

TEST(WhereClauseOrDefault, CreatesAnEmptyCallSiteClauseOnce) {
  Rewrite r("trait T { fn f(); }");
  ASSERT_TRUE(r.ok()) << r.error();
  NodeId sig = r.tree().find(r.method(0), NodeKind::Signature);
  NodeId clause = where_clause_or_default(r.tree(), sig);
  // The second call has to find the clause made by the first; a new one per call would split the
  // predicates over several clauses.
  EXPECT_EQ(where_clause_or_default(r.tree(), sig), clause);
  Vec<uint32_t> toks = r.tokens_of(clause);
  ASSERT_EQ(toks.size(), 1u);
  EXPECT_EQ(r.span(toks[0]), kCall);
}

TEST(TransformSig, ASignatureWithoutAsyncIsAnInternalError) {
  Rewrite r("trait T { fn f(&self); }");
  ASSERT_TRUE(r.ok()) << r.error();
  NodeId sig = r.tree().find(r.method(0), NodeKind::Signature);
  // `Rewrite` leaves a method that is not `async` alone, so the breach of the precondition needs a
  // direct call. It comes back as a failed `Status` placed at the call site, not at a token of the
  // signature.
  Status st = transform_sig(r.tree(), Context::of_trait(NodeId{}, NodeId{}), sig, true, false, false);
  ASSERT_FALSE(st.ok());
  EXPECT_TRUE(st.error().message.starts_with("internal error:")) << st.error().message;
  EXPECT_EQ(st.error().start, kCall);
}

}  // namespace
}  // namespace tamblet::testing
