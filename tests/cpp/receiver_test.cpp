#include "src/receiver.h"

#include <gtest/gtest.h>

#include <string>

#include "syntax/vec.h"
#include "tests/cpp/grammar_support.h"
#include "tests/cpp/parsed_source.h"

namespace tamblet {
namespace {

using testing::ParsedSource;

// ---- has_self_in_sig / has_self_in_block ----

struct SelfCase {
  const char* text;
  bool found;
};
void PrintTo(const SelfCase& c, std::ostream* os) { *os << c.text; }

class HasSelfInSigTest : public ::testing::TestWithParam<SelfCase> {};

TEST_P(HasSelfInSigTest, FindsReceiverOrSelf) {
  ParsedSource src(GetParam().text);
  NodeId sig = src.signature();
  ASSERT_TRUE(sig.valid());
  Vec<uint32_t> before = src.tokens(sig);
  EXPECT_EQ(has_self_in_sig(src.tree, sig), GetParam().found);
  EXPECT_EQ(src.tokens(sig), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HasSelfInSigTest,
    ::testing::Values(SelfCase{"fn f(&self)", true}, SelfCase{"fn f(self: Box<Self>)", true},
                      SelfCase{"fn f(mut self)", true}, SelfCase{"fn f(&'a mut self)", true},
                      SelfCase{"fn f(x: u8) -> u8", false}, SelfCase{"fn f() -> Self", true},
                      SelfCase{"fn f(x: Vec<Self>)", true},
                      SelfCase{"fn f<T>() where T: From<Self>", true},
                      SelfCase{"fn f<T: Into<Self>>()", true},
                      SelfCase{"fn f(x: <Self as Tr>::X)", true},
                      SelfCase{"fn f(x: Option<Self::Item>)", true},
                      SelfCase{"fn f(x: Self::Item::Other)", true},
                      // Only the first segment is compared.
                      SelfCase{"fn f(x: Other::Self)", false},
                      // Case-sensitive.
                      SelfCase{"fn f(x: self::T)", false},
                      SelfCase{"fn f(x: m!(Self))", true},
                      SelfCase{"fn f(x: m!([{ Self }]))", true},
                      SelfCase{"fn f(x: m!(fn() -> Self))", false},
                      SelfCase{"fn f(x: m!(\"Self\"))", false},
                      // The path of a trait bound is not compared.
                      SelfCase{"fn f<T: Self>()", false},
                      // Patterns of arguments: a path pattern counts, a struct pattern not.
                      SelfCase{"fn f(Self::A: u8)", true},
                      SelfCase{"fn f(Self { a }: u8)", false},
                      SelfCase{"fn f(Self(a): u8)", false}));

class HasSelfInBlockTest : public ::testing::TestWithParam<SelfCase> {};

TEST_P(HasSelfInBlockTest, FindsSelfOutsideNestedItems) {
  ParsedSource src(GetParam().text);
  NodeId block = src.block();
  ASSERT_TRUE(block.valid());
  Vec<uint32_t> before = src.tokens(block);
  EXPECT_EQ(has_self_in_block(src.tree, block), GetParam().found);
  EXPECT_EQ(src.tokens(block), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HasSelfInBlockTest,
    ::testing::Values(
        SelfCase{"{ Self::new() }", true}, SelfCase{"{ self.x }", false},
        SelfCase{"{ let v = Self { x: 1 }; }", false},
        SelfCase{"{ println!(\"{}\", Self::NAME) }", true},
        SelfCase{"{ fn build() -> Self { loop {} } }", false},
        SelfCase{"{ impl X { fn f() -> Self { Self } } }", false},
        // The item macros whose `self` the renaming enters are searched too.
        SelfCase{"{ macro_rules! m { () => { Self::new() } } }", true},
        SelfCase{"{ macro_rules! m { () => { fn f() {} Self::new() } } }", false},
        SelfCase{"{ other! { Self::new() } }", true},
        SelfCase{"{ let c = || Self::new(); }", true},
        SelfCase{"{ async move { Self::x() }.await }", true},
        SelfCase{"{ if a { loop { match x { _ => Self::f() } } } }", true},
        // A call counts, struct and tuple-struct patterns do not; a path pattern does.
        SelfCase{"{ Self(a) }", true}, SelfCase{"{ let Self(a) = x; }", false},
        SelfCase{"{ let Self { a } = x; }", false},
        SelfCase{"{ match x { Self::A => 1, _ => 2 } }", true},
        SelfCase{"{ match x { Self::A(y) => 1, _ => 2 } }", false},
        SelfCase{"{ let x: Self = y; }", true}, SelfCase{"{ x as Self }", true},
        SelfCase{"{ f::<Self>() }", true},
        // Attribute arguments and macro paths are not searched.
        SelfCase{"{ #[cfg(Self)] let x = 1; }", false}, SelfCase{"{ Self!(x) }", false},
        SelfCase{"{ m!(fn x() { Self }) }", false}, SelfCase{"{ m!(\"Self\") }", false},
        SelfCase{"{ m! { a, [Self] } }", true}));

// ---- token streams ----

TEST(TokenStreams, SearchEveryDepthForIdentifiersOnly) {
  struct Case {
    const char* text;
    bool has_self;
    bool has_fn;
  };
  const Case cases[] = {
      {"{ [ fn ] }", false, true},
      {"a ( b [ Self ] )", true, false},
      {"\"fn Self\" 'x' 1", false, false},
      {"self . x", false, false},
      {"r#fn", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    ParsedSource src(c.text);
    uint32_t end = static_cast<uint32_t>(src.tree.tokens.size());
    EXPECT_EQ(has_self_in_token_stream(src.tree, 0, end), c.has_self) << c.text;
    EXPECT_EQ(contains_fn(src.tree, 0, end), c.has_fn) << c.text;
  }
}

// ---- mut_pat ----

TEST(MutPat, ReturnsTheLastMutBindingWithItsSpan) {
  struct Case {
    const char* pat;
    int nth_mut;  // which input `mut` the result copies; -1 for none
  };
  const Case cases[] = {
      {"x", -1},
      {"mut x", 0},
      {"(a, mut b)", 0},
      {"(mut a, mut b)", 1},
      {"&mut x", -1},
      {"ref mut x", 0},
      {"(&mut a, b)", -1},
      {"S { mut a, b: mut c, .. }", 1},
      {"[mut a, ref b, ..]", 0},
      // The subpattern of a `mut` binding is not walked.
      {"mut x @ Some(mut y)", 0},
      // The subpattern of a plain binding is.
      {"x @ Some(mut y)", 0},
      {"Some(mut a) | Some(mut a)", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pat);
    ParsedSource src(c.pat);
    NodeId pat = src.pat();
    ASSERT_TRUE(pat.valid());
    Vec<uint32_t> before = src.tokens(pat);
    Optional<uint32_t> m = mut_pat(src.tree, pat);
    EXPECT_EQ(src.tokens(pat), before);
    if (c.nth_mut < 0) {
      EXPECT_FALSE(m.has_value());
      continue;
    }
    ASSERT_TRUE(m.has_value());
    EXPECT_FALSE(src.is_input(*m));  // a new token
    EXPECT_EQ(src.tree.text_of(*m), "mut");
    EXPECT_EQ(src.tree.tok(*m).kind, TokKind::Ident);
    EXPECT_EQ(src.tree.tok(*m).span, src.span_of("mut", c.nth_mut));
  }
}

// ---- prepend_underscore_to_self ----

// Whether `span`, a `__self`'s, stands for the `self` at `self_span`: located
// there and resolved at the mixed site, out of reach of the user's names.
::testing::AssertionResult stands_for(const Tree& tree, SpanId span, SpanId self_span) {
  if (!span.is_derived() || span.index() >= tree.derivations.size()) {
    return ::testing::AssertionFailure() << "not a derived span";
  }
  const SpanDerivation& d = tree.derivations[span.index()];
  if (d.location != self_span) return ::testing::AssertionFailure() << "located elsewhere";
  if (d.resolution != SpanId::mixed_site()) return ::testing::AssertionFailure() << "not resolved at the mixed site";
  return ::testing::AssertionSuccess();
}

TEST(PrependUnderscoreToSelf, RenamesOnlyTheIdentifierSelf) {
  ParsedSource src("self Self selfish");
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t ident = i;
    bool renamed = prepend_underscore_to_self(src.tree, ident);
    EXPECT_EQ(renamed, i == 0);
    if (renamed) {
      EXPECT_NE(ident, i);
      EXPECT_EQ(src.tree.text_of(ident), "__self");
      EXPECT_TRUE(stands_for(src.tree, src.tree.tok(ident).span, src.tree.tok(i).span));
    } else {
      EXPECT_EQ(ident, i);
    }
  }
}

// ---- ReplaceSelf ----

struct ReplaceCase {
  const char* body;
  const char* expected;
  // For each `__self` in the output, in order: which input `self` it replaces.
  Vec<int> replaced;
};
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.body; }

class ReplaceSelfTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceSelfTest, RenamesTheReceiverWhereItCanStand) {
  const ReplaceCase& c = GetParam();
  ParsedSource src(c.body);
  NodeId block = src.block();
  ASSERT_TRUE(block.valid());
  Vec<uint32_t> before = src.tokens(block);
  ReplaceSelf walk(src.tree);
  walk.visit(block);
  EXPECT_TRUE(testing::same_tokens(src.tree, src.tokens(block), c.expected));
  Vec<uint32_t> after = src.tokens(block);
  if (c.replaced.empty()) {
    // Unchanged means the very same tokens, macro groups included.
    EXPECT_EQ(after, before);
    return;
  }
  size_t seen = 0;
  for (uint32_t t : after) {
    if (src.tree.tok(t).kind != TokKind::Ident || src.tree.text_of(t) != "__self") continue;
    ASSERT_LT(seen, c.replaced.size());
    EXPECT_FALSE(src.is_input(t));
    EXPECT_TRUE(stands_for(src.tree, src.tree.tok(t).span, src.span_of("self", c.replaced[seen]))) << "__self #" << seen;
    ++seen;
  }
  EXPECT_EQ(seen, c.replaced.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceSelfTest,
    ::testing::Values(
        ReplaceCase{"{ self.x + self.y() }", "{ __self.x + __self.y() }", {0, 1}},
        ReplaceCase{"{ &mut *self }", "{ &mut *__self }", {0}},
        ReplaceCase{"{ let s = self; s }", "{ let s = __self; s }", {0}},
        ReplaceCase{"{ self::util(); Self::new(); let x: Self = y; self::LIMIT }",
                    "{ self::util(); Self::new(); let x: Self = y; self::LIMIT }", {}},
        ReplaceCase{"{ println!(\"{}\", self.x) }", "{ println!(\"{}\", __self.x) }", {0}},
        // In a macro's tokens too, `self::` starts a module path.
        ReplaceCase{"{ m!(self::util()) }", "{ m!(self::util()) }", {}},
        ReplaceCase{"{ m!(self::helper(), self.x, [self::C, self]) }",
                    "{ m!(self::helper(), __self.x, [self::C, __self]) }", {1, 3}},
        ReplaceCase{"{ m!(self: u8, self) }", "{ m!(__self: u8, __self) }", {0, 1}},
        ReplaceCase{"{ m!(fn f(&self) {}) }", "{ m!(fn f(&self) {}) }", {}},
        ReplaceCase{"{ m!({ let g = |x| x; fn h() {} self }) }",
                    "{ m!({ let g = |x| x; fn h() {} self }) }", {}},
        ReplaceCase{"{ m!(a, b) }", "{ m!(a, b) }", {}},
        ReplaceCase{"{ m!(\"self\") }", "{ m!(\"self\") }", {}},
        ReplaceCase{"{ let c = || self.x; }", "{ let c = || __self.x; }", {0}},
        ReplaceCase{"{ async move { self.x }.await }", "{ async move { __self.x }.await }", {0}},
        ReplaceCase{"{ fn g(&self) { self.x } impl X { fn h(self) -> u8 { self.0 } } self }",
                    "{ fn g(&self) { self.x } impl X { fn h(self) -> u8 { self.0 } } __self }", {4}},
        ReplaceCase{"{ macro_rules! get { () => { self.x } } get!() }",
                    "{ macro_rules! get { () => { __self.x } } get!() }", {0}},
        ReplaceCase{"{ macro_rules! get { () => { fn f() {} self.x } } }",
                    "{ macro_rules! get { () => { fn f() {} self.x } } }", {}},
        ReplaceCase{"{ tokio::select! { _ = self.a() => {} } }",
                    "{ tokio::select! { _ = __self.a() => {} } }", {0}},
        // Generic arguments of every segment are still visited.
        ReplaceCase{"{ self::f::<[u8; self.n]>() }", "{ self::f::<[u8; __self.n]>() }", {1}},
        ReplaceCase{"{ match self { Self::A => self.a, _ => 0 } }",
                    "{ match __self { Self::A => __self.a, _ => 0 } }", {0, 1}}));

// The item hook on its own: of the macros standing as items, only
// `macro_rules!` (exactly that path) and any `…select!` are renamed inside.
TEST(ReplaceSelf, ItemMacrosEnteredOnlyForMacroRulesAndSelect) {
  struct Case {
    const char* item;
    bool renamed;
  };
  const Case cases[] = {
      {"macro_rules! get { () => { self.x } }", true},
      {"select! { _ = self.a() => {} }", true},
      {"tokio::select! { _ = self.a() => {} }", true},
      {"::futures::select! { _ = self.a() => {} }", true},
      {"::macro_rules! get { () => { self.x } }", false},
      {"std::macro_rules! get { () => { self.x } }", false},
      {"select::other! { self }", false},
      {"other! { self }", false},
      {"macro_rules! get { () => { fn f() {} self.x } }", false},
      {"fn f(&self) -> u8 { self.x }", false},
      {"impl X { fn f(self) { self } }", false},
      {"const C: u8 = self.x;", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    ParsedSource src(c.item);
    NodeId item = src.item();
    ASSERT_TRUE(item.valid());
    Vec<uint32_t> before = src.tokens(item);
    ReplaceSelf walk(src.tree);
    walk.visit(item);
    Vec<uint32_t> after = src.tokens(item);
    if (!c.renamed) {
      EXPECT_EQ(after, before);
      continue;
    }
    int renamed = 0;
    for (uint32_t t : after) {
      if (src.tree.tok(t).kind != TokKind::Ident || src.tree.text_of(t) != "__self") continue;
      EXPECT_TRUE(stands_for(src.tree, src.tree.tok(t).span, src.span_of("self", renamed)));
      ++renamed;
    }
    EXPECT_EQ(renamed, 1);
  }
}

// The search for `Self` in a body enters exactly the item macros whose
// `self` the renaming enters: what the future gets from them counts for the
// bounds on `Self`.
TEST(HasSelf, EntersTheItemMacrosThatReplaceSelfEnters) {
  struct Case {
    const char* stmt;
    bool entered;
  };
  const Case cases[] = {
      {"macro_rules! get { () => { self.x; Self::y() } }", true},
      {"select! { _ = self.a() => Self::b() }", true},
      {"m::select! { _ = self.a() => Self::b() }", true},
      // In a block these two are statement macros, searched like any macro.
      {"select::other! { self Self }", true},
      {"other! { self Self }", true},
      {"macro_rules! get { () => { fn f() {} self.x; Self::y() } }", false},
      {"fn f(&self) -> Self { self.x }", false},
      {"impl X { fn f(self) -> Self { self } }", false},
      {"const C: Self = self.x;", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stmt);
    ParsedSource src(std::string("{ ") + c.stmt + " }");
    NodeId block = src.block();
    ASSERT_TRUE(block.valid());
    const bool found = has_self_in_block(src.tree, block);
    Vec<uint32_t> before = src.tokens(block);
    ReplaceSelf walk(src.tree);
    walk.visit(block);
    EXPECT_EQ(found, c.entered);
    EXPECT_EQ(src.tokens(block) != before, c.entered);
  }
}

// `$b:block` fragments of a macro (`__open { … } __close`, made invisible)
// wherever a block stands: the walk reaches the Block inside each and
// renames every `self` there, as in written blocks (and the search for
// `Self` finds it there).
TEST(ReplaceSelf, ReachesTheBlocksOfBlockFragments) {
  ParsedSource src(
      "{ if self.a __open { self.b() } __close else __open { self.c } __close"
      " while self.d __open { self.e } __close loop __open { break self.f } __close"
      " let Some(x) = self.g else __open { return self.h } __close;"
      " let y = async move __open { self.i } __close; __open { Self::k(self.j) } __close }");
  testing::make_invisible_groups(src.tree);
  NodeId block = src.block();
  ASSERT_TRUE(block.valid());
  EXPECT_TRUE(has_self_in_block(src.tree, block));
  ReplaceSelf walk(src.tree);
  walk.visit(block);
  int renamed = 0;
  for (uint32_t t : src.tokens(block)) {
    if (src.tree.tok(t).kind != TokKind::Ident) continue;
    EXPECT_NE(src.tree.text_of(t), "self");
    if (src.tree.text_of(t) != "__self") continue;
    EXPECT_TRUE(stands_for(src.tree, src.tree.tok(t).span, src.span_of("self", renamed))) << "__self #" << renamed;
    ++renamed;
  }
  EXPECT_EQ(renamed, 10);
}

// The body of a method with everything at once: only the listed `self`
// tokens change, each to a `__self` with its own span.
TEST(ReplaceSelf, WholeBodyWithClosuresAsyncNestedItemsAndMacros) {
  const char* body = R"({
    let a = self.a;
    let f = |x: u8| self.b + x;
    let fut = async move { self.c().await };
    fn helper(&self) -> u8 { self.d }
    impl Other { fn e(self) {} }
    struct S { x: u8 }
    let s = format!("{} {}", self.f, "self");
    assert!(self.g(), "{}", self::MSG);
    my_macro!(self, [self.h], { self });
    with_fn!(fn z(self) {} self);
    macro_rules! local { () => { self.i } }
    self::free(self.j);
    Self::new(self)
  })";
  const char* expected = R"({
    let a = __self.a;
    let f = |x: u8| __self.b + x;
    let fut = async move { __self.c().await };
    fn helper(&self) -> u8 { self.d }
    impl Other { fn e(self) {} }
    struct S { x: u8 }
    let s = format!("{} {}", __self.f, "self");
    assert!(__self.g(), "{}", self::MSG);
    my_macro!(__self, [__self.h], { __self });
    with_fn!(fn z(self) {} self);
    macro_rules! local { () => { __self.i } }
    self::free(__self.j);
    Self::new(__self)
  })";
  ParsedSource src(body);
  NodeId block = src.block();
  ASSERT_TRUE(block.valid());
  ReplaceSelf walk(src.tree);
  walk.visit(block);
  EXPECT_TRUE(testing::same_tokens(src.tree, src.tokens(block), expected));
  // Occurrences of `self` in the text, in order: a0 b1 c2 helper(3 4) e5 f6,
  // the literal 7, g8 MSG9 my_macro(10 11 12) with_fn(13 14) local15 free16 j17
  // new18.
  const Vec<int> replaced = {0, 1, 2, 6, 8, 10, 11, 12, 15, 17, 18};
  Vec<uint32_t> after = src.tokens(block);
  size_t seen = 0;
  for (uint32_t t : after) {
    if (src.tree.tok(t).kind != TokKind::Ident || src.tree.text_of(t) != "__self") continue;
    ASSERT_LT(seen, replaced.size());
    EXPECT_TRUE(stands_for(src.tree, src.tree.tok(t).span, src.span_of("self", replaced[seen]))) << "__self #" << seen;
    ++seen;
  }
  EXPECT_EQ(seen, replaced.size());
}

// Inside macro tokens: the macro's own delimiters keep their spans; groups at
// the top level of a changed stream are rebuilt with the whole-group span on
// both delimiters; a group with nothing renamed below a changed stream keeps
// its tokens' spans; the new group is one contiguous, well-matched run.
TEST(ReplaceSelf, RebuiltMacroGroupsKeepWholeGroupSpans) {
  ParsedSource src("{ m!(a, (self), [b, {c}], (d, [self])) }");
  NodeId block = src.block();
  ASSERT_TRUE(block.valid());
  const Tree& t = src.tree;
  // Input groups by their opening token: 0 `{` block, then `(` of m!, …
  auto nth_open = [&](Delim d, int nth) {
    for (uint32_t i = 0; i < t.tokens.size(); ++i) {
      if (t.tok(i).kind == TokKind::Open && t.tok(i).delim == d && nth-- == 0) return i;
    }
    return kNoOrigin;
  };
  uint32_t macro_group = nth_open(Delim::Paren, 0);
  uint32_t self_group = nth_open(Delim::Paren, 1);     // (self)
  uint32_t plain_group = nth_open(Delim::Bracket, 0);  // [b, {c}]
  uint32_t inner_plain = nth_open(Delim::Brace, 1);    // {c}
  uint32_t mixed_group = nth_open(Delim::Paren, 2);    // (d, [self])
  uint32_t deep_group = nth_open(Delim::Bracket, 1);   // [self]
  ASSERT_NE(deep_group, kNoOrigin);
  // Make the delimiter spans differ from the whole-group span, as the
  // compiler's do, so a rebuilt delimiter is visible.
  for (uint32_t g : {macro_group, self_group, plain_group, inner_plain, mixed_group, deep_group}) {
    ASSERT_NE(t.tok(g).delim_span, t.tok(g).span) << "the fixture gives each delimiter its own span";
  }

  ReplaceSelf walk(src.tree);
  walk.visit(block);
  EXPECT_TRUE(testing::same_tokens(src.tree, src.tokens(block), "{ m!(a, (__self), [b, {c}], (d, [__self])) }"));

  Vec<uint32_t> out = src.tokens(block);
  // Locate the new tokens by position in the output: `{ m ! ( a , ( __self ) , [ b , { c } ] , ( d , [ __self ] ) ) }`.
  ASSERT_EQ(out.size(), 27u);
  uint32_t new_macro = out[3];
  ASSERT_EQ(t.tok(new_macro).kind, TokKind::Open);
  // One contiguous run with correct matching.
  EXPECT_EQ(t.tok(new_macro).match, new_macro + 22);
  for (size_t i = 3; i <= 25; ++i) EXPECT_EQ(out[i], new_macro + (i - 3)) << i;
  auto expect_group = [&](uint32_t open, uint32_t old, bool rebuilt) {
    const Token& o = t.tok(open);
    const Token& c = t.tok(o.match);
    EXPECT_EQ(c.match, open);
    EXPECT_EQ(o.delim, t.tok(old).delim);
    EXPECT_EQ(o.span, t.tok(old).span);
    EXPECT_EQ(c.span, t.tok(old).span);
    SpanId open_delim = rebuilt ? t.tok(old).span : t.tok(old).delim_span;
    SpanId close_delim = rebuilt ? t.tok(old).span : t.tok(t.tok(old).match).delim_span;
    EXPECT_EQ(o.delim_span, open_delim);
    EXPECT_EQ(c.delim_span, close_delim);
  };
  expect_group(new_macro, macro_group, /*rebuilt=*/false);
  expect_group(out[6], self_group, true);
  expect_group(out[10], plain_group, true);
  expect_group(out[13], inner_plain, false);  // below a stream with nothing renamed
  expect_group(out[18], mixed_group, true);
  expect_group(out[21], deep_group, true);
  // The renamed identifiers carry their own spans.
  EXPECT_TRUE(stands_for(t, t.tok(out[7]).span, src.span_of("self", 0)));
  EXPECT_TRUE(stands_for(t, t.tok(out[22]).span, src.span_of("self", 1)));
  // Copied tokens keep their spans and origins.
  EXPECT_EQ(t.tok(out[4]).span, src.span_of("a"));
  EXPECT_EQ(t.tok(out[4]).origin, t.tok(nth_open(Delim::Paren, 0) + 1).origin);
}

TEST(VisitTokenStream, LeavesAStreamWithoutSelfExactlyAsItWas) {
  ParsedSource src("(a, [b, {c}], \"self\", Self, self::d, {self::e})");
  uint32_t group = 0;
  size_t tokens_before = src.tree.tokens.size();
  EXPECT_FALSE(visit_token_stream(src.tree, group));
  EXPECT_EQ(group, 0u);
  EXPECT_EQ(src.tree.tokens.size(), tokens_before);
}

}  // namespace
}  // namespace tamblet
