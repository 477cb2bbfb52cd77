// Bodiless impl functions read back from their raw tokens.
#include "src/verbatim.h"

#include <gtest/gtest.h>

#include "syntax/print.h"
#include "tests/cpp/test_support.h"

namespace tamblet::testing {
namespace {

// One input and what its parse must show: `attrs` counts the Attr nodes among the function's
// direct children, `vis` is whether a Vis child is found, `dflt` whether a `default` token is, and
// `is_async` what the parsed function itself answers.
struct Case {
  std::string_view input;
  int attrs;
  bool vis;
  bool dflt;
  bool is_async;
};

TEST(VerbatimFn, ParsesAndPrintsBack) {
  const Case cases[] = {
      {"async fn f(&self);", 0, false, false, true},
      {"#[doc(hidden)] pub default async unsafe fn f(&self) -> u8;", 1, true, true, true},
      {"fn f(&self);", 0, false, false, false},
      {"#[a] #[b] pub(crate) const unsafe extern \"C\" fn f<T>(x: T, ...) where T: Copy;", 2, true,
       false, false},
      {"pub(in a::b) async fn f<'a>(self: Box<Self>, x: &'a u8) -> impl Sized + 'a;", 0, true,
       false, true},
  };
  for (const Case& c : cases) {
    Source src(c.input);
    // The range is half-open and covers the whole source, so a parse that succeeds has to account
    // for the first token and the last.
    Result<VerbatimFn> fn = parse_verbatim_fn(src.tree, 0, src.size());
    ASSERT_TRUE(fn.ok()) << c.input << ": " << src.describe(fn.error());
    const Tree& t = src.tree;
    int attrs = 0;
    for (const Child& k : t.node(fn->node).children) {
      if (k.is_node() && t.kind(k.as_node()) == NodeKind::Attr) ++attrs;
    }
    EXPECT_EQ(attrs, c.attrs) << c.input;
    EXPECT_EQ(t.find(fn->node, NodeKind::Vis).valid(), c.vis) << c.input;
    EXPECT_EQ(t.find_token(fn->node, "default") >= 0, c.dflt) << c.input;
    EXPECT_EQ(fn->is_async(t), c.is_async) << c.input;
    ASSERT_TRUE(fn->signature(t).valid());
    // Printing yields token indexes, not text. Comparing them with the full index range shows that
    // each token comes back once, in order, and that none was replaced by a new one with the same
    // text.
    std::vector<uint32_t> out;
    print_verbatim_fn(src.tree, *fn, out);
    EXPECT_EQ(out, token_range(0, src.size())) << c.input;
  }
}

// An empty range is among the cases: it has to fail as an ordinary error result, like the
// malformed ones.
TEST(VerbatimFn, RejectsOtherForms) {
  const char* cases[] = {
      "default pub async fn f(&self);",  // the visibility must precede `default`
      "async fn f(&self); x",            // tokens after the `;`
      "async fn f(&self) {}",            // a body
      "async fn f(&self)",               // no `;`
      "const X: u8 = 1;",
      "type A = u8;",
      "m!();",
      "async const fn f();",             // qualifiers out of order
      "",
  };
  for (const char* c : cases) {
    Source src(c);
    EXPECT_FALSE(parse_verbatim_fn(src.tree, 0, src.size()).ok()) << c;
  }
}

// The raw members the impl grammar holds read back as functions.
TEST(VerbatimFn, ReadsTheImplGrammarsRawMembers) {
  Source src("impl T for S { #[a] pub async fn f(&self) -> u8; }");
  // The range starts inside the impl's braces, so `begin` is not zero here. The printed indexes
  // are compared with the same range, which shows they count from the start of the token array and
  // not from `begin`.
  uint32_t begin = src.token("#");
  uint32_t end = src.token(";") + 1;
  Result<VerbatimFn> fn = parse_verbatim_fn(src.tree, begin, end);
  ASSERT_TRUE(fn.ok()) << src.describe(fn.error());
  EXPECT_TRUE(fn->is_async(src.tree));
  std::vector<uint32_t> out;
  print_verbatim_fn(src.tree, *fn, out);
  EXPECT_EQ(out, token_range(begin, end));
}

}  // namespace
}  // namespace tamblet::testing
