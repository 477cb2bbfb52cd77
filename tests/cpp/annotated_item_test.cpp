// The annotated item: which items are accepted, the errors and their spans,
// printing.
#include "src/parse.h"

#include <gtest/gtest.h>

#include "syntax/print.h"
#include "tests/cpp/grammar_support.h"
#include "tests/cpp/test_support.h"

namespace tamblet::testing {
namespace {

// One row of the acceptance table. kind picks both the expected Item::Kind and the expected syntax
// node kind, and the views refer to string literals, so a row can be copied freely.
struct Accepted {
  std::string_view input;
  Item::Kind kind;
  // Tokens that must be direct children of the item node.
  Vec<std::string_view> keywords;
};

// The rows pair each optional prefix with the grammar it leads to. `auto` is accepted here after a
// visibility, as in `pub auto trait` and `pub(crate) unsafe auto trait`, while
// RejectsWithMessageAndSpan pins that `auto` and `unsafe auto` without one are refused.
TEST(AnnotatedItem, AcceptsTraitsAndTraitImpls) {
  const Accepted cases[] = {
      {"trait T {}", Item::Kind::Trait, {"trait", "T"}},
      {"unsafe trait T {}", Item::Kind::Trait, {"unsafe", "trait"}},
      {"pub unsafe trait T {}", Item::Kind::Trait, {"unsafe", "trait"}},
      {"pub(crate) trait T {}", Item::Kind::Trait, {"trait"}},
      {"pub auto trait T {}", Item::Kind::Trait, {"auto", "trait"}},
      {"pub(crate) unsafe auto trait T {}", Item::Kind::Trait, {"unsafe", "auto", "trait"}},
      {"unsafe impl Send for S {}", Item::Kind::Impl, {"unsafe", "impl", "for"}},
      {"impl !Send for S {}", Item::Kind::Impl, {"impl", "!", "for"}},
      {"impl<T> Tr<T> for S<T> where T: Copy { fn f(&self) {} }", Item::Kind::Impl, {"impl", "for"}},
      {"#[doc(hidden)] #[must_use] trait T {}", Item::Kind::Trait, {"trait"}},
      {"trait T { #![allow(dead_code)] async fn f(&self); }", Item::Kind::Trait, {"trait"}},
      {"impl T for S { #![allow(x)] async fn f(&self); }", Item::Kind::Impl, {"impl", "for"}},
  };
  for (const Accepted& c : cases) {
    Source src(c.input);
    // The range covers the whole source, so a parse that succeeds has to account for the last
    // token too.
    Result<Item> item = parse_annotated_item(src.tree, 0, src.size());
    // An assertion, not an expectation: the lines below dereference item, which holds a value only
    // on success.
    ASSERT_TRUE(item.ok()) << c.input << ": " << src.describe(item.error());
    EXPECT_EQ(item->kind, c.kind) << c.input;
    // The table has two item kinds, so whatever is not Trait must be an Impl node.
    NodeKind want = c.kind == Item::Kind::Trait ? NodeKind::Trait : NodeKind::Impl;
    EXPECT_EQ(src.tree.kind(item->node), want) << c.input;
    for (std::string_view kw : c.keywords) {
      // find_token gives an index among the node's direct children, so 0 is a hit and a negative
      // result means the token is absent or sits deeper in the tree.
      EXPECT_GE(src.tree.find_token(item->node, kw), 0) << c.input << ": no `" << kw << "`";
    }
    // Printing gives back every input token in order, attributes (outer and
    // inner) included.
    Vec<uint32_t> out;
    // Comparing token indices rather than text is stricter: a token that was dropped, duplicated,
    // reordered or replaced by an equal new one would change the list.
    print_item(src.tree, *item, out);
    EXPECT_EQ(out, token_range(0, src.size())) << c.input << "\n" << render(src.tree, out);
  }
}

// A macro's `$vis` fragment (an invisible group, `__open` … `__close` here,
// empty when the visibility was) chooses the trait grammar like `pub`.
TEST(AnnotatedItem, VisibilityFragmentsOfMacros) {
  // The first row has an empty group, the second a filled one after an attribute and another
  // around the visibility of a method inside the trait body.
  const char* cases[] = {
      "__open __close trait T {}",
      "#[a] __open pub(crate) __close unsafe trait T { __open pub __close fn f(&self); }",
  };
  for (const char* c : cases) {
    Source src(c);
    // This must run before parsing, because until then `__open` and `__close` are ordinary
    // identifiers. The end of the range is then read from the tree's own token list.
    make_invisible_groups(src.tree);
    Result<Item> item = parse_annotated_item(src.tree, 0, static_cast<uint32_t>(src.tree.tokens.size()));
    ASSERT_TRUE(item.ok()) << c << ": " << src.describe(item.error());
    EXPECT_EQ(item->kind, Item::Kind::Trait);
    // Even the empty group has to leave a Vis node in the item; otherwise its two tokens could not
    // be printed back below.
    EXPECT_TRUE(src.tree.find(item->node, NodeKind::Vis).valid()) << c;
    Vec<uint32_t> out;
    print_item(src.tree, *item, out);
    EXPECT_EQ(out, token_range(0, static_cast<uint32_t>(src.tree.tokens.size()))) << c;
  }
  // An empty visibility group in front of `impl` commits the parser to a trait, so the error names
  // `trait` alone, the same outcome as for `pub impl Tr for S {}` in the rejection table.
  Source impl("__open __close impl T for S {}");
  make_invisible_groups(impl.tree);
  Result<Item> item = parse_annotated_item(impl.tree, 0, static_cast<uint32_t>(impl.tree.tokens.size()));
  ASSERT_FALSE(item.ok());
  EXPECT_EQ(impl.describe(item.error()), "expected `trait` at " + impl.describe(impl.span_of("impl")));
}

TEST(AnnotatedItem, OuterAttributesComeFirstInOrder) {
  Source src("#[doc(hidden)] #[must_use] trait T {}");
  Result<Item> item = parse_annotated_item(src.tree, 0, src.size());
  ASSERT_TRUE(item.ok());
  const auto& kids = src.tree.node(item->node).children;
  // Guards the indexing below: two attributes and the `trait` keyword need three children.
  ASSERT_GE(kids.size(), 3u);
  // Attributes are child nodes and the keyword is a plain token, so as_node() may be used on the
  // first two children but not on the third.
  ASSERT_TRUE(kids[0].is_node() && kids[1].is_node());
  EXPECT_EQ(render_node(src.tree, kids[0].as_node()), "# [ doc ( hidden ) ]");
  EXPECT_EQ(render_node(src.tree, kids[1].as_node()), "# [ must_use ]");
  EXPECT_TRUE(src.tree.child_is(kids[2], "trait"));
}

// One row of the rejection table: the exact message and the place it must point to.
struct Rejected {
  std::string_view input;
  std::string_view message;
  std::string_view at;  // text of the offending token; empty: call site
  // Counts from zero among equal tokens: in `trait T {} trait U {}` the value 1 selects the second
  // `trait`, the first token after a complete item.
  int occurrence = 0;
};

// The expected list shrinks as the parser advances: after `unsafe` it no longer offers `unsafe`.
// An inherent impl is reported at the call site, even when a stray token follows as in `impl S {}
// x`. Input that ends inside a group is reported at the closing delimiter, while input that ends
// at the top level is reported at the call site.
TEST(AnnotatedItem, RejectsWithMessageAndSpan) {
  const Rejected cases[] = {
      {"struct S;", "expected one of: `unsafe`, `pub`, `trait`, `impl`", "struct"},
      {"fn f() {}", "expected one of: `unsafe`, `pub`, `trait`, `impl`", "fn"},
      {"unsafe fn f() {}", "expected one of: `pub`, `trait`, `impl`", "fn"},
      {"", "unexpected end of input, expected one of: `unsafe`, `pub`, `trait`, `impl`", ""},
      {"#[a] #[b]", "unexpected end of input, expected one of: `unsafe`, `pub`, `trait`, `impl`", ""},
      {"unsafe", "unexpected end of input, expected one of: `pub`, `trait`, `impl`", ""},
      {"(x) trait T {}", "expected one of: `unsafe`, `pub`, `trait`, `impl`", "("},
      {"unsafe [x]", "expected one of: `pub`, `trait`, `impl`", "["},
      {"impl S { async fn f(&self) {} }", "expected a trait impl", ""},
      {"impl<T> S<T> {}", "expected a trait impl", ""},
      {"default impl<T> Tr for T {}", "expected one of: `unsafe`, `pub`, `trait`, `impl`", "default"},
      {"auto trait T {}", "expected one of: `unsafe`, `pub`, `trait`, `impl`", "auto"},
      {"unsafe auto trait T {}", "expected one of: `pub`, `trait`, `impl`", "auto"},
      {"pub impl Tr for S {}", "expected `trait`", "impl"},
      {"trait T {} trait U {}", "unexpected token", "trait", 1},
      {"impl S {} x", "expected a trait impl", ""},
      {"trait T { fn f(); } ;", "unexpected token", ";", 1},
      {"trait T { fn f() -> u8 }", "unexpected end of input, expected `;` or `{`", "}"},
      {"impl T for S { fn f(&self) -> }", "unexpected end of input, expected type", "}"},
      {"trait T<> where { type A: ; type B = (u8 u8); }", "expected `,`", "u8", 1},
  };
  for (const Rejected& c : cases) {
    Source src(c.input);
    Result<Item> item = parse_annotated_item(src.tree, 0, src.size());
    ASSERT_FALSE(item.ok()) << c.input;
    // No token has empty text, so an empty `at` can stand for the call site without clashing with
    // a real position.
    SpanId want = c.at.empty() ? SpanId::call_site() : src.span_of(c.at, c.occurrence);
    // Message and span are compared as one string, so a failure shows both at once.
    EXPECT_EQ(src.describe(item.error()), std::string(c.message) + " at " + src.describe(want))
        << c.input;
  }
}

}  // namespace
}  // namespace tamblet::testing
