// The view accessors the passes read children by: each one on the layouts
// where a position is easy to get wrong (leading attributes, optional parts,
// a `mut` inside a type rather than on the binding).
#include "syntax/views.h"

#include <gtest/gtest.h>

#include <string>

#include "syntax/vec.h"
#include "tests/cpp/parsed_source.h"

namespace tamblet {
namespace {

using testing::ParsedSource;

// The text of one token; "<none>" for kNoOrigin.
std::string text(const Tree& tree, uint32_t token) {
  if (token == kNoOrigin) return "<none>";
  // `token_texts` works on a list of tokens, so the single token goes in as a list of one and its
  // text comes back as the first entry.
  return testing::token_texts(tree, Vec<uint32_t>{token})[0];
}

// The text of the token at child position `at`. The views report an absent position as a negative
// `int`, so the sign is tested before the cast: -1 as a `size_t` would be a huge index.
std::string text_at(const NodeView& v, int at) {
  return at < 0 ? "<none>" : text(v.tree(), v.token_at(static_cast<size_t>(at)));
}

TEST(BlockViewTest, PartsSplitInnerAttributesFromStatements) {
  struct Case {
    const char* text;
    size_t inner_attrs;
    size_t stmts;
  };
  // Only `#![...]` counts as an inner attribute. In `{ #[a] let a = 1; }` the `#[a]` belongs to
  // the `let`, so the counts are 0 and 1, while `{ #![allow(x)] let a = 1; a }` gives 1 and 2.
  for (const Case& c : {Case{"{}", 0, 0}, Case{"{ 1 }", 0, 1}, Case{"{ #![allow(x)] let a = 1; a }", 1, 2},
                        Case{"{ #![a] #![b] }", 2, 0}, Case{"{ #[a] let a = 1; }", 0, 1}}) {
    SCOPED_TRACE(c.text);
    ParsedSource src(c.text);
    NodeId block = src.block();
    // A fatal assertion leaves the whole test, not just this round of the loop, so no view is
    // built on an invalid node and the remaining cases don't run.
    ASSERT_TRUE(block.valid());
    const BlockParts parts = BlockView(src.tree, block).parts();
    EXPECT_EQ(text(src.tree, parts.open), "{");
    EXPECT_EQ(text(src.tree, parts.close), "}");
    EXPECT_EQ(parts.close_at, NodeView(src.tree, block).size() - 1);
    EXPECT_EQ(parts.inner_attrs.size(), c.inner_attrs);
    EXPECT_EQ(parts.stmts.size(), c.stmts);
    // `stmts` is a range over the block's own children rather than a copy, so its end can be
    // compared with theirs. It stops just before the closing brace, the last child, and for `{}`
    // too, where the range is empty.
    EXPECT_EQ(parts.stmts.end(), NodeView(src.tree, block).children().end() - 1);
    for (const Child& attr : parts.inner_attrs) EXPECT_TRUE(AttrView(src.tree, attr.as_node()).is_inner());
  }
}

TEST(BlockViewTest, NoBracesNoParts) {
  ParsedSource src("{ 1 }");
  // The parsed source only lends its tree here. The Block is made by hand and has no children, so
  // both braces must come back as `kNoOrigin` and both ranges empty.
  NodeId holder = src.tree.new_node(NodeKind::Block);
  const BlockParts parts = BlockView(src.tree, holder).parts();
  EXPECT_EQ(parts.open, kNoOrigin);
  EXPECT_EQ(parts.close, kNoOrigin);
  EXPECT_TRUE(parts.stmts.empty());
  EXPECT_TRUE(parts.inner_attrs.empty());
}

TEST(SignatureViewTest, NameAndArgumentListEnds) {
  // The texts put parentheses where a plain search for `(` or `)` could go wrong: in a bound
  // before the argument list, in argument types and patterns, and in the return type.
  for (const char* text_ : {"fn f(a: u8)", "async fn f<T: Into<(u8, u8)>>(a: (u8, u8)) -> (u8, u8)",
                            "const unsafe extern \"C\" fn f()", "fn f(self: Box<Self>, (a, b): (u8, u8)) where T: X"}) {
    SCOPED_TRACE(text_);
    ParsedSource src(text_);
    NodeId sig = src.signature();
    ASSERT_TRUE(sig.valid());
    const SignatureView v(src.tree, sig);
    EXPECT_EQ(text_at(v, v.name_at()), "f");
    ASSERT_GE(v.args_close_at(), 0);
    EXPECT_EQ(text_at(v, v.args_open_at()), "(");
    EXPECT_EQ(text_at(v, v.args_close_at()), ")");
    // Comparing texts would accept any pair of parentheses. The `match` of the opening token must
    // be the closing token itself, which rules out the `)` of a tuple inside or after the list.
    EXPECT_EQ(src.tree.tok(v.token_at(static_cast<size_t>(v.args_open_at()))).match,
              v.token_at(static_cast<size_t>(v.args_close_at())));
  }
}

TEST(PatIdentViewTest, NameAfterRefAndMut) {
  struct Case {
    const char* text;
    size_t name_at;
    bool is_ref;
    bool has_mut;
  };
  // The name stands after as many children as there are keywords before it: `x` gives 0, `ref mut
  // x` gives 2. A subpattern after `@` comes later and leaves the position at 0.
  for (const Case& c : {Case{"x", 0, false, false}, Case{"mut x", 1, false, true}, Case{"ref x", 1, true, false},
                        Case{"ref mut x", 2, true, true}, Case{"x @ Some(_)", 0, false, false}}) {
    SCOPED_TRACE(c.text);
    ParsedSource src(c.text);
    NodeId pat = src.pat();
    ASSERT_TRUE(pat.valid());
    ASSERT_EQ(src.tree.kind(pat), NodeKind::PatIdent);
    const PatIdentView v(src.tree, pat);
    EXPECT_EQ(v.name_at(), c.name_at);
    EXPECT_EQ(text(src.tree, v.name()), "x");
    EXPECT_EQ(v.is_ref(), c.is_ref);
    EXPECT_EQ(text(src.tree, v.mut_token()), c.has_mut ? "mut" : "<none>");
  }
}

TEST(ReceiverViewTest, OwnMutAndSelf) {
  struct Case {
    const char* text;
    bool own_mut;
    bool typed;
  };
  // A `mut` counts when it applies to the receiver, as in `mut self` or `&'a mut self`. The one in
  // `self: &mut Self` is part of the type and must not be reported. Only a type written after a
  // colon makes `type()` valid, so `&'a mut self` is untyped.
  for (const Case& c : {Case{"fn f(self)", false, false}, Case{"fn f(mut self)", true, false},
                        Case{"fn f(&'a mut self)", true, false}, Case{"fn f(self: &mut Self)", false, true},
                        Case{"fn f(#[a] mut self: Box<Self>)", true, true}}) {
    SCOPED_TRACE(c.text);
    ParsedSource src(c.text);
    NodeId sig = src.signature();
    ASSERT_TRUE(sig.valid());
    NodeId receiver = SignatureView(src.tree, sig).first(NodeKind::Receiver);
    ASSERT_TRUE(receiver.valid());
    const ReceiverView v(src.tree, receiver);
    EXPECT_EQ(text(src.tree, v.self_token()), "self");
    EXPECT_EQ(text(src.tree, v.mut_token()), c.own_mut ? "mut" : "<none>");
    EXPECT_EQ(v.type().valid(), c.typed);
  }
}

TEST(GenericParamViewTest, ColonAndBounds) {
  struct Case {
    const char* text;
    bool colon;
    bool bounds;
  };
  // A default alone, as in `T = u8`, brings neither colon nor bounds. The attribute in `#[a] T:
  // Clone = u8` stands before the name, so the colon can't be assumed at a fixed position.
  for (const Case& c : {Case{"fn f<T>()", false, false}, Case{"fn f<T: Clone>()", true, true},
                        Case{"fn f<#[a] T: Clone = u8>()", true, true}, Case{"fn f<T = u8>()", false, false},
                        Case{"fn f<'a: 'b>()", true, true}}) {
    SCOPED_TRACE(c.text);
    ParsedSource src(c.text);
    NodeId sig = src.signature();
    ASSERT_TRUE(sig.valid());
    Vec<NodeId> params = GenericsView(src.tree, SignatureView(src.tree, sig).generics()).lifetime_and_type_params();
    ASSERT_EQ(params.size(), 1u);
    const GenericParamView p(src.tree, params[0]);
    EXPECT_EQ(p.has_colon(), c.colon);
    // The colon's position is looked up only in the cases that have one.
    if (c.colon) {
      EXPECT_EQ(text(src.tree, p.token_at(p.colon_at())), ":");
    }
    EXPECT_EQ(p.bounds().valid(), c.bounds);
  }
}

TEST(TypeViewsTest, ReturnTypePointeeAndImplBounds) {
  ParsedSource fn_ptr("fn(u8) -> impl Sized");
  NodeId type = fn_ptr.type();
  ASSERT_TRUE(type.valid());
  const ReturnTypeView ret(fn_ptr.tree, NodeView(fn_ptr.tree, type).first(NodeKind::ReturnType));
  ASSERT_GE(ret.type_at(), 0);
  // The arrow is two punctuation tokens, `-` and `>`, so its start and end are different tokens.
  EXPECT_EQ(text(fn_ptr.tree, ret.arrow_start()), "-");
  EXPECT_EQ(text(fn_ptr.tree, ret.arrow_end()), ">");
  // Asking for a TypeImpl at `type_at()` shows that the position lands on the returned type itself
  // and not on a part of the arrow.
  NodeId impl = ret.node_at(static_cast<size_t>(ret.type_at()), NodeKind::TypeImpl);
  ASSERT_TRUE(impl.valid());
  EXPECT_EQ(text(fn_ptr.tree, TypeImplView(fn_ptr.tree, impl).impl_keyword()), "impl");
  EXPECT_TRUE(TypeImplView(fn_ptr.tree, impl).bounds().valid());

  ParsedSource ptr("*const impl Sized");
  NodeId p = ptr.type();
  ASSERT_TRUE(p.valid());
  const TypePtrView v(ptr.tree, p);
  EXPECT_EQ(text(ptr.tree, v.star()), "*");
  // The position must be known to be non-negative before it is cast to an index below.
  ASSERT_GE(v.pointee_at(), 0);
  EXPECT_TRUE(v.node_at(static_cast<size_t>(v.pointee_at()), NodeKind::TypeImpl).valid());
}

TEST(PathSegmentViewTest, ArgumentsAfterTheIdentifier) {
  struct Case {
    const char* text;
    bool arguments;
  };
  // Both forms of arguments count, the angle-bracketed `<u8>` and the parenthesised `(u8) -> u8`.
  // Each path has a single segment, so looking at the first one is enough.
  for (const Case& c : {Case{"X", false}, Case{"Vec<u8>", true}, Case{"Fn(u8) -> u8", true}}) {
    SCOPED_TRACE(c.text);
    ParsedSource src(c.text);
    NodeId type = src.type();
    ASSERT_TRUE(type.valid());
    NodeId path = TypePathView(src.tree, type).path();
    ASSERT_TRUE(path.valid());
    EXPECT_EQ(PathSegmentView(src.tree, PathView(src.tree, path).first_segment()).arguments().valid(), c.arguments);
  }
}

TEST(ItemViewsTest, TraitImplAndMacroGroup) {
  struct Case {
    const char* text;
    bool trait_impl;
  };
  // What decides is a `for` between the trait and the type. The third case has both that and a
  // `for<'a>` in its where clause, and the last has only the latter.
  for (const Case& c : {Case{"impl T for S {}", true}, Case{"impl S {}", false},
                        Case{"impl<T> T for S<T> where T: for<'a> F<'a> {}", true},
                        // A `for` of a bound inside is not the impl's.
                        Case{"impl<T> S<T> where T: for<'a> F<'a> {}", false}}) {
    SCOPED_TRACE(c.text);
    ParsedSource src(c.text);
    NodeId item = src.item();
    ASSERT_TRUE(item.valid());
    EXPECT_EQ(ImplView(src.tree, item).is_trait_impl(), c.trait_impl);
  }
  ParsedSource call("fn f() { m!(a, b); }");
  NodeId item = call.item();
  ASSERT_TRUE(item.valid());
  NodeId body = FnView(call.tree, item).body();
  ASSERT_TRUE(body.valid());
  NodeId macro = NodeId{};
  // Statements may include plain tokens, which have no node to look into and are skipped. The call
  // is sought among the children of each statement node, and `macro` stays invalid if none is
  // found, which the assertion below catches.
  for (const Child& c : BlockView(call.tree, body).stmts()) {
    if (c.is_node()) macro = NodeView(call.tree, c.as_node()).first(NodeKind::MacroCall);
  }
  ASSERT_TRUE(macro.valid());
  // The group is identified by its opening delimiter token.
  EXPECT_EQ(text(call.tree, MacroCallView(call.tree, macro).group()), "(");
}

}  // namespace
}  // namespace tamblet
