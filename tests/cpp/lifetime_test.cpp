#include "src/lifetime.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "syntax/vec.h"
#include "tests/cpp/parsed_source.h"
#include "syntax/views.h"

namespace tamblet {
namespace {

using testing::ParsedSource;

// Runs a collector over a signature's arguments the way the signature
// rewriting does: a receiver through its hook, a typed argument's type only.
void collect_args(CollectLifetimes& collector, Tree& tree, NodeId sig) {
  for (size_t i = 0; i < tree.node(sig).children.size(); ++i) {
    Child c = tree.node(sig).children[i];
    if (!c.is_node()) continue;
    NodeKind k = tree.kind(c.as_node());
    if (k == NodeKind::Receiver) {
      collector.visit(c.as_node());
    } else if (k == NodeKind::FnArg) {
      const auto& arg = tree.node(c.as_node()).children;
      collector.visit(arg.back().as_node());
    }
  }
}

Vec<std::string> names(const Tree& tree, const Vec<NodeId>& lifetimes) {
  Vec<std::string> out;
  for (NodeId lt : lifetimes) out.emplace_back(LifetimeView(tree, lt).name());
  return out;
}

struct InputToken {
  const char* text;
  int nth;
};

struct CollectCase {
  const char* sig;
  const char* expected;
  // For each created lifetime, in order, the input token whose span it carries.
  Vec<InputToken> elided_spans;
  Vec<std::string> explicit_names;
};
void PrintTo(const CollectCase& c, std::ostream* os) { *os << c.sig; }

class CollectLifetimesTest : public ::testing::TestWithParam<CollectCase> {};

TEST_P(CollectLifetimesTest, NamesElidedAndRecordsNamedLifetimes) {
  const CollectCase& c = GetParam();
  ParsedSource src(c.sig);
  NodeId sig = src.signature();
  ASSERT_TRUE(sig.valid());
  Vec<uint32_t> before = src.tokens(sig);
  CollectLifetimes collector(src.tree);
  collect_args(collector, src.tree, sig);

  EXPECT_TRUE(testing::same_tokens(src.tree, src.tokens(sig), c.expected));
  if (c.elided_spans.empty()) {
    EXPECT_EQ(src.tokens(sig), before);  // untouched, token for token
  }

  ASSERT_EQ(collector.elided.size(), c.elided_spans.size());
  for (size_t i = 0; i < c.elided_spans.size(); ++i) {
    SCOPED_TRACE("'life" + std::to_string(i));
    NodeId lt = collector.elided[i];
    EXPECT_EQ(LifetimeView(src.tree, lt).name(), "life" + std::to_string(i));
    SpanId want = src.span_of(c.elided_spans[i].text, c.elided_spans[i].nth);
    for (const Child& part : src.tree.node(lt).children) {
      EXPECT_EQ(src.tree.tok(part.index).span, want);
    }
  }
  // The lifetimes placed in the tree carry the same spans as the listed ones:
  // find each `'lifeN` among the printed tokens.
  Vec<uint32_t> after = src.tokens(sig);
  size_t created = 0;
  for (size_t i = 0; i + 1 < after.size(); ++i) {
    if (src.is_input(after[i + 1]) || src.tree.text_of(after[i]) != "'") continue;
    std::string name(src.tree.text_of(after[i + 1]));
    if (name.rfind("life", 0) != 0) continue;
    size_t n = std::stoul(name.substr(4));
    ASSERT_LT(n, c.elided_spans.size());
    SpanId want = src.span_of(c.elided_spans[n].text, c.elided_spans[n].nth);
    EXPECT_EQ(src.tree.tok(after[i]).span, want) << name;
    EXPECT_EQ(src.tree.tok(after[i]).spacing, Spacing::Joint) << name;
    EXPECT_EQ(src.tree.tok(after[i + 1]).span, want) << name;
    ++created;
  }
  EXPECT_EQ(created, c.elided_spans.size());
  EXPECT_EQ(names(src.tree, collector.explicit_), c.explicit_names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollectLifetimesTest,
    ::testing::Values(
        // Nothing elided: unchanged, nothing created.
        CollectCase{"fn f(x: u8, y: &'a T) -> &u8", "fn f(x: u8, y: &'a T) -> &u8", {}, {"a"}},
        CollectCase{"fn f(x: &'_ T)", "fn f(x: &'life0 T)", {{"'_", 0}}, {}},
        CollectCase{"fn f(x: &T)", "fn f(x: &'life0 T)", {{"&", 0}}, {}},
        CollectCase{"fn f(x: &mut T)", "fn f(x: &'life0 mut T)", {{"&", 0}}, {}},
        // Receivers.
        CollectCase{"fn f(&'a self)", "fn f(&'a self)", {}, {"a"}},
        CollectCase{"fn f(&'_ self)", "fn f(&'life0 self)", {{"'_", 0}}, {}},
        CollectCase{"fn f(&self)", "fn f(&'life0 self)", {{"&", 0}}, {}},
        CollectCase{"fn f(&mut self)", "fn f(&'life0 mut self)", {{"&", 0}}, {}},
        CollectCase{"fn f(self)", "fn f(self)", {}, {}},
        CollectCase{"fn f(mut self)", "fn f(mut self)", {}, {}},
        CollectCase{"fn f(self: Box<Self>)", "fn f(self: Box<Self>)", {}, {}},
        CollectCase{"fn f(self: &Self)", "fn f(self: &'life0 Self)", {{"&", 0}}, {}},
        CollectCase{"fn f(self: Pin<&mut Self>)", "fn f(self: Pin<&'life0 mut Self>)", {{"&", 0}}, {}},
        // Lifetime bounds of trait objects and `impl Trait` are not examined.
        CollectCase{"fn f(x: Box<dyn Trait + '_>)", "fn f(x: Box<dyn Trait + '_>)", {}, {}},
        CollectCase{"fn f(x: impl Trait + 'a)", "fn f(x: impl Trait + 'a)", {}, {}},
        CollectCase{"fn f(x: impl Sized + use<'a>)", "fn f(x: impl Sized + use<'a>)", {}, {}},
        // Inside trait bounds the generic arguments are.
        CollectCase{"fn f(x: impl Iterator<Item = &u8>)", "fn f(x: impl Iterator<Item = &'life0 u8>)",
                    {{"&", 0}}, {}},
        CollectCase{"fn f(x: Box<dyn Tr<'_, 'a> + 'b>)", "fn f(x: Box<dyn Tr<'life0, 'a> + 'b>)",
                    {{"'_", 0}}, {"a"}},
        // Duplicates and 'static stay in `explicit`.
        CollectCase{"fn f(x: &'a u8, y: &'a u8, z: &'static str)", "fn f(x: &'a u8, y: &'a u8, z: &'static str)",
                    {}, {"a", "a", "static"}},
        // The worked example: numbering across arguments, explicit in walk order.
        CollectCase{"fn f(&self, x: &u8, y: Foo<'_, 'a>, z: &'b mut Bar<'_>)",
                    "fn f(&'life0 self, x: &'life1 u8, y: Foo<'life2, 'a>, z: &'b mut Bar<'life3>)",
                    {{"&", 0}, {"&", 1}, {"'_", 0}, {"'_", 1}}, {"a", "b"}},
        // Within a type: outer reference first, qualified self before segments,
        // inputs before output.
        CollectCase{"fn f(x: &&u8)", "fn f(x: &'life0 &'life1 u8)", {{"&", 0}, {"&", 1}}, {}},
        CollectCase{"fn f(x: <&T as Tr<'_>>::X)", "fn f(x: <&'life0 T as Tr<'life1>>::X)",
                    {{"&", 0}, {"'_", 0}}, {}},
        CollectCase{"fn f(x: Box<dyn Fn(&u8) -> &u8>)", "fn f(x: Box<dyn Fn(&'life0 u8) -> &'life1 u8>)",
                    {{"&", 0}, {"&", 1}}, {}},
        CollectCase{"fn f(x: fn(&u8) -> &u8)", "fn f(x: fn(&'life0 u8) -> &'life1 u8)",
                    {{"&", 0}, {"&", 1}}, {}},
        // A `for<'a>` binder records nothing; the reference inside it does.
        CollectCase{"fn f(x: for<'a> fn(&'a u8))", "fn f(x: for<'a> fn(&'a u8))", {}, {"a"}},
        CollectCase{"fn f(x: (&u8, [&u8; 2], *const &u8, &[&u8]))",
                    "fn f(x: (&'life0 u8, [&'life1 u8; 2], *const &'life2 u8, &'life3 [&'life4 u8]))",
                    {{"&", 0}, {"&", 1}, {"&", 2}, {"&", 3}, {"&", 4}}, {}},
        // Macro tokens are not examined.
        CollectCase{"fn f(x: m!(&u8))", "fn f(x: m!(&u8))", {}, {}},
        // A path that hides its lifetime stays as written.
        CollectCase{"fn f(x: Foo)", "fn f(x: Foo)", {}, {}},
        // Expressions inside types are walked, and their types with them.
        CollectCase{"fn f(x: [u8; size_of::<&u8>()])", "fn f(x: [u8; size_of::<&'life0 u8>()])",
                    {{"&", 0}}, {}},
        // A user's own `'life0` is not avoided.
        CollectCase{"fn f(x: &'life0 u8, y: &u8)", "fn f(x: &'life0 u8, y: &'life0 u8)", {{"&", 1}},
                    {"life0"}},
        // Generics, where clause and return type are not the collector's business.
        CollectCase{"fn f<'a, T: Tr<'_>>(x: &T) -> &'a u8 where T: Tr<'_>",
                    "fn f<'a, T: Tr<'_>>(x: &'life0 T) -> &'a u8 where T: Tr<'_>", {{"&", 0}}, {}}));

TEST(CollectLifetimes, NumbersPastTenWithoutLeadingZeros) {
  ParsedSource src("fn f(a: &u8, b: &u8, c: &u8, d: &u8, e: &u8, f: &u8, g: &u8, h: &u8, i: &u8, j: &u8, k: &u8)");
  NodeId sig = src.signature();
  ASSERT_TRUE(sig.valid());
  CollectLifetimes collector(src.tree);
  collect_args(collector, src.tree, sig);
  ASSERT_EQ(collector.elided.size(), 11u);
  EXPECT_EQ(LifetimeView(src.tree, collector.elided[10]).name(), "life10");
  EXPECT_EQ(LifetimeView(src.tree, collector.elided[9]).name(), "life9");
}

TEST(CollectLifetimes, EachCollectorStartsAtZero) {
  ParsedSource src("fn f(x: &u8, y: &u8)");
  NodeId sig = src.signature();
  ASSERT_TRUE(sig.valid());
  CollectLifetimes first(src.tree);
  collect_args(first, src.tree, sig);
  ParsedSource other("fn g(&self)");
  NodeId sig2 = other.signature();
  ASSERT_TRUE(sig2.valid());
  CollectLifetimes second(other.tree);
  collect_args(second, other.tree, sig2);
  EXPECT_EQ(names(src.tree, first.elided), (Vec<std::string>{"life0", "life1"}));
  EXPECT_EQ(names(other.tree, second.elided), (Vec<std::string>{"life0"}));
}

TEST(CollectLifetimes, ListedLifetimesAreCopiesNotTheTreeNodes) {
  ParsedSource src("fn f(x: &'a u8, y: &u8)");
  NodeId sig = src.signature();
  ASSERT_TRUE(sig.valid());
  CollectLifetimes collector(src.tree);
  collect_args(collector, src.tree, sig);
  ASSERT_EQ(collector.elided.size(), 1u);
  ASSERT_EQ(collector.explicit_.size(), 1u);
  // Moving a listed lifetime elsewhere must not take it out of the signature.
  src.tree.node(collector.elided[0]).children.clear();
  src.tree.node(collector.explicit_[0]).children.clear();
  EXPECT_TRUE(testing::same_tokens(src.tree, src.tokens(sig), "fn f(x: &'a u8, y: &'life0 u8)"));
}

// ---- AddLifetimeToImplTrait ----

struct ImplTraitCase {
  const char* type;
  const char* expected;
  // Parentheses added, in order: the input token whose span they carry.
  Vec<InputToken> paren_spans;
};
void PrintTo(const ImplTraitCase& c, std::ostream* os) { *os << c.type; }

class AddLifetimeToImplTraitTest : public ::testing::TestWithParam<ImplTraitCase> {};

TEST_P(AddLifetimeToImplTraitTest, BoundsEveryReachedImplTrait) {
  const ImplTraitCase& c = GetParam();
  ParsedSource src(c.type);
  NodeId ty = src.type();
  ASSERT_TRUE(ty.valid());
  // The walk may replace the root itself only through a parent slot, so hold
  // the type under a parent the way an argument does.
  NodeId arg = src.tree.new_node(NodeKind::FnArg);
  src.tree.node(arg).children.push_back(Child::node(ty));
  Vec<uint32_t> before = src.tokens(arg);
  AddLifetimeToImplTrait walk(src.tree);
  walk.visit(arg);
  EXPECT_TRUE(testing::same_tokens(src.tree, src.tokens(arg), c.expected));

  Vec<uint32_t> after = src.tokens(arg);
  // Every `'tamblet` and the `+` after it carry the span of the n-th `impl`,
  // in order; new parentheses carry the listed spans.
  int impl_seen = 0;
  size_t paren_seen = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    uint32_t t = after[i];
    if (src.is_input(t)) continue;
    const Token& tok = src.tree.tok(t);
    if (tok.kind == TokKind::Ident && src.tree.text_of(t) == "tamblet") {
      SpanId want = src.span_of("impl", impl_seen++);
      ASSERT_GE(i, 1u);
      EXPECT_EQ(src.tree.tok(after[i - 1]).span, want);
      EXPECT_EQ(tok.span, want);
      ASSERT_LT(i + 1, after.size());
      EXPECT_EQ(src.tree.text_of(after[i + 1]), "+");
      EXPECT_EQ(src.tree.tok(after[i + 1]).span, want);
      EXPECT_EQ(src.tree.tok(after[i + 1]).spacing, Spacing::Alone);
    } else if (tok.kind == TokKind::Open) {
      ASSERT_LT(paren_seen, c.paren_spans.size());
      SpanId want = src.span_of(c.paren_spans[paren_seen].text, c.paren_spans[paren_seen].nth);
      ++paren_seen;
      EXPECT_EQ(tok.span, want);
      EXPECT_EQ(tok.delim_span, want);
      EXPECT_EQ(src.tree.tok(tok.match).span, want);
      EXPECT_EQ(src.tree.tok(tok.match).delim_span, want);
    }
  }
  EXPECT_EQ(paren_seen, c.paren_spans.size());
  if (std::string(c.type) == c.expected) {
    EXPECT_EQ(after, before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddLifetimeToImplTraitTest,
    ::testing::Values(
        ImplTraitCase{"Vec<&u8>", "Vec<&u8>", {}},
        ImplTraitCase{"impl Trait", "impl 'tamblet + Trait", {}},
        ImplTraitCase{"impl Trait + Send", "impl 'tamblet + Trait + Send", {}},
        ImplTraitCase{"impl 'a + Trait", "impl 'tamblet + 'a + Trait", {}},
        ImplTraitCase{"&impl Trait", "&(impl 'tamblet + Trait)", {{"&", 0}}},
        ImplTraitCase{"&'a mut impl Trait", "&'a mut (impl 'tamblet + Trait)", {{"&", 0}}},
        ImplTraitCase{"*const impl Trait", "*const (impl 'tamblet + Trait)", {{"*", 0}}},
        ImplTraitCase{"*mut impl Trait", "*mut (impl 'tamblet + Trait)", {{"*", 0}}},
        ImplTraitCase{"fn() -> impl Trait", "fn() -> (impl 'tamblet + Trait)", {{"-", 0}}},
        ImplTraitCase{"fn()", "fn()", {}},
        ImplTraitCase{"fn(impl Trait)", "fn(impl 'tamblet + Trait)", {}},
        ImplTraitCase{"Box<impl Trait>", "Box<impl 'tamblet + Trait>", {}},
        ImplTraitCase{"(impl A, [impl B], [impl C; 2])",
                      "(impl 'tamblet + A, [impl 'tamblet + B], [impl 'tamblet + C; 2])", {}},
        ImplTraitCase{"impl Iterator<Item = impl Display>",
                      "impl 'tamblet + Iterator<Item = impl 'tamblet + Display>", {}},
        // Existing parentheses stay, and no second pair is added.
        ImplTraitCase{"&(impl Trait)", "&(impl 'tamblet + Trait)", {}},
        // Only the immediate inner type is looked at.
        ImplTraitCase{"&&impl Trait", "&&(impl 'tamblet + Trait)", {{"&", 1}}},
        ImplTraitCase{"&Box<dyn Fn() -> impl Trait>", "&Box<dyn Fn() -> impl 'tamblet + Trait>", {}},
        // Expressions inside types are not entered.
        ImplTraitCase{"[u8; size_of::<Box<impl Trait>>()]", "[u8; size_of::<Box<impl Trait>>()]", {}},
        ImplTraitCase{"Foo<{ size_of::<impl Trait>() }>", "Foo<{ size_of::<impl Trait>() }>", {}},
        // Macro tokens are not searched.
        ImplTraitCase{"m!(impl Trait)", "m!(impl Trait)", {}}));

TEST(AddLifetimeToImplTrait, AddsTheBoundAgainOnEveryRun) {
  ParsedSource src("impl Trait");
  NodeId ty = src.type();
  ASSERT_TRUE(ty.valid());
  AddLifetimeToImplTrait walk(src.tree);
  walk.visit(ty);
  walk.visit(ty);
  EXPECT_TRUE(testing::same_tokens(src.tree, src.tokens(ty), "impl 'tamblet + 'tamblet + Trait"));
}

// Every expression kind stops the walk, so an `impl Trait` below one is never
// changed, whatever kind a new expression node has.
TEST(AddLifetimeToImplTrait, NoExpressionKindIsEntered) {
  for (int k = 0; k < kNodeKindCount; ++k) {
    NodeKind kind = static_cast<NodeKind>(k);
    if (!node_kind_name(kind).starts_with("Expr")) continue;
    Tree tree;
    NodeId impl = tree.new_node(NodeKind::TypeImpl);
    NodeId bounds = tree.new_node(NodeKind::Bounds);
    tree.node(impl).children = {Child::token(tree.new_ident("impl", SpanId::call_site())),
                                Child::node(bounds)};
    NodeId expr = tree.new_node(kind);
    tree.node(expr).children.push_back(Child::node(impl));
    AddLifetimeToImplTrait walk(tree);
    walk.visit(expr);
    EXPECT_TRUE(tree.node(bounds).children.empty()) << node_kind_name(kind);
  }
}

TEST(ParenthesizeImplTrait, WrapsOnlyImplTraitTypes) {
  ParsedSource src("&impl Trait");
  NodeId ty = src.type();
  ASSERT_TRUE(ty.valid());
  size_t inner = src.tree.node(ty).children.size() - 1;
  SpanId span = src.span_of("&");
  parenthesize_impl_trait(src.tree, ty, inner, span);
  EXPECT_TRUE(testing::same_tokens(src.tree, src.tokens(ty), "&(impl Trait)"));
  // The new slot holds a parenthesized type now, which is left alone.
  parenthesize_impl_trait(src.tree, ty, inner, span);
  EXPECT_TRUE(testing::same_tokens(src.tree, src.tokens(ty), "&(impl Trait)"));
}

}  // namespace
}  // namespace tamblet
