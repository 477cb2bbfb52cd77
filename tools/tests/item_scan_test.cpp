/*
 * Checks which token ranges are reported as trait and impl items in text that is only lexed, not
 * parsed. Each input is scanned over its whole token range, and every range found is rendered to
 * one line, with the expected strings spelled token by token. Items come back in source order, an
 * outer one before those nested in it.
 */
#include "tools/item_scan.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "text/lexer.h"
#include "syntax/print.h"
#include "text/std_text.h"

namespace tamblet {
namespace {

// The found items, each rendered on one line.
Vec<std::string> found(std::string_view text) {
  Tree tree;
  SourceMap map;
  Status st = lex(text, tree, map);
  EXPECT_TRUE(st.ok()) << text;
  Vec<std::string> out;
  uint32_t n = static_cast<uint32_t>(tree.tokens.size());
  for (TokenRange r : find_trait_and_impl_items(tree, 0, n)) {
    // Ranges are half-open, and render() wants a list of token indices, so begin up to end - 1 is
    // written out.
    Vec<uint32_t> toks(r.end - r.begin);
    std::iota(toks.begin(), toks.end(), r.begin);
    out.push_back(to_std(render(tree, toks)));
  }
  return out;
}

using Items = Vec<std::string>;

TEST(ItemScan, FindsTraitsAndImplsWithTheirAttributesAndQualifiers) {
  EXPECT_EQ(found("#[a] pub(crate) unsafe trait T: Send { fn f(); } struct S;"
                  " default unsafe impl<T> T for S where T: X<Y = u8> { }"),
            (Items{"# [ a ] pub ( crate ) unsafe trait T : Send { fn f ( ) ; }",
                   "default unsafe impl < T > T for S where T : X < Y = u8 > { }"}));
  EXPECT_EQ(found("pub unsafe auto trait A {} impl !Send for B {} impl S { }"),
            (Items{"pub unsafe auto trait A { }", "impl ! Send for B { }", "impl S { }"}));
}

// A nested item is reported twice over: inside the text of its outer item and again by itself.
TEST(ItemScan, FindsItemsAtAnyDepth) {
  EXPECT_EQ(found("mod m { impl A for B { fn f() { struct L; impl L { } } } }"
                  " fn g() { let x = { trait Local {} 1 }; }"),
            (Items{"impl A for B { fn f ( ) { struct L ; impl L { } } }", "impl L { }",
                   "trait Local { }"}));
}

// The braces of `X<{ N + 1 }>` come before the body and must not end the item, nor may the `>` of
// `->` be taken for a closing angle bracket.
TEST(ItemScan, TheBodyIsNotAConstArgument) {
  EXPECT_EQ(found("impl<const N: usize> X<{ N + 1 }> for [u8; N] where F: Fn() -> u8 { }"),
            (Items{"impl < const N : usize > X < { N + 1 } > for [ u8 ; N ] where F : Fn ( ) -> u8 { }"}));
}

TEST(ItemScan, TraitAliasEndsAtItsSemicolon) {
  EXPECT_EQ(found("trait A = B + C; trait D {}"), (Items{"trait A = B + C ;", "trait D { }"}));
}

TEST(ItemScan, SkipsTypesMacrosAndAttributes) {
  EXPECT_EQ(found("fn f(x: impl A) -> impl B { } type T = impl C; let b: Box<impl D>;"
                  " m! { impl X for Y {} } macro_rules! n { () => { trait Z {} } }"
                  " #[doc = \"impl A for B {}\"] fn g() {}"
                  " macro mm($x:expr) { impl Q for $x {} }"),
            Items{});
}

// In the first input the enclosing `}` comes before a body does, in the second the tokens run out.
TEST(ItemScan, UnterminatedItemIsNotReported) {
  EXPECT_EQ(found("{ impl A for B }"), Items{});
  EXPECT_EQ(found("impl A for B"), Items{});
}

}  // namespace
}  // namespace tamblet
