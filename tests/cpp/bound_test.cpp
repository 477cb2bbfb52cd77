/*
 * Checks the two auto-trait bounds that can be inferred: their text, the path printed for them and
 * how they are recognised among written supertraits. The printing test appends to a token list and
 * inspects each token's span and spacing. The recognition tests parse a trait, look up its Bounds
 * node and ask has_bound about Send and Sync separately.
 */
#include "src/bound.h"

#include <gtest/gtest.h>


#include "syntax/vec.h"
#include "tests/cpp/parsed_source.h"

namespace tamblet {
namespace {

using testing::ParsedSource;

TEST(InferredBound, TextInDeclarationOrder) {
  EXPECT_EQ(as_str(InferredBound::Send), "Send");
  EXPECT_EQ(as_str(InferredBound::Sync), "Sync");
  // Pins that Send is declared before Sync, so code that orders bounds by their enum value puts
  // Send first.
  EXPECT_LT(static_cast<int>(InferredBound::Send), static_cast<int>(InferredBound::Sync));
}

TEST(InferredBound, PrintsTheMarkerPathAtCallSite) {
  for (InferredBound b : {InferredBound::Send, InferredBound::Sync}) {
    Tree tree;
    // Seeded with one token, to show that printing adds to the list instead of replacing it.
    Vec<uint32_t> out{tree.new_ident("before", SpanId::call_site())};
    print_inferred_bound(tree, b, out);
    // One seeded token plus nine for the path: three `::` of two tokens each and three
    // identifiers.
    ASSERT_EQ(out.size(), 10u);  // appended after what was there
    EXPECT_TRUE(testing::same_tokens(tree, out, std::string("before ::core::marker::") + std::string(as_str(b))));
    // Entry i - 1 belongs to token i. The first colon of a `::` is joint and the second alone; the
    // entries at identifier positions are fillers that are never compared. There are eight entries
    // for tokens 1 to 8, and token 9 is an identifier, so the lookup stays in range.
    const Spacing spacing[] = {Spacing::Joint, Spacing::Alone, Spacing::Alone, Spacing::Joint,
                               Spacing::Alone, Spacing::Alone, Spacing::Joint, Spacing::Alone};
    for (size_t i = 1; i < out.size(); ++i) {
      const Token& t = tree.tok(out[i]);
      EXPECT_TRUE(t.span.is_call_site()) << i;
      if (t.kind == TokKind::Punct) {
        EXPECT_EQ(t.spacing, spacing[i - 1]) << i;
      }
    }
    EXPECT_EQ(tree.tok(out[9]).kind, TokKind::Ident);
  }
}

// One trait declaration and the answers expected for Send and for Sync.
struct BoundCase {
  const char* trait;
  bool send;
  bool sync;
};
// GoogleTest finds this by argument-dependent lookup and shows the trait text, not raw bytes, when
// a case fails.
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.trait; }

class HasBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(HasBoundTest, RecognisesTheWrittenForms) {
  ParsedSource src(GetParam().trait);
  NodeId item = src.item();
  ASSERT_TRUE(item.valid());
  // The result goes to has_bound unchecked, so a trait without supertraits, such as `trait T {}`,
  // must simply give false for both bounds.
  NodeId supertraits = src.tree.find(item, NodeKind::Bounds);
  EXPECT_EQ(has_bound(src.tree, supertraits, InferredBound::Send), GetParam().send);
  EXPECT_EQ(has_bound(src.tree, supertraits, InferredBound::Sync), GetParam().sync);
}

// The path rows draw the line: a bare name or `core`/`std` followed by `marker` counts, with or
// without a leading `::`, but `::Send`, `marker::Send` and `alloc::marker::Send` do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, HasBoundTest,
    ::testing::Values(BoundCase{"trait T {}", false, false}, BoundCase{"trait T: {}", false, false},
                      BoundCase{"trait T: 'static + Send {}", true, false},
                      BoundCase{"trait T: Sync {}", false, true},
                      BoundCase{"trait T: Send + Sync {}", true, true},
                      BoundCase{"trait T: ::core::marker::Sync {}", false, true},
                      BoundCase{"trait T: std::marker::Sync {}", false, true},
                      BoundCase{"trait T: core::marker::Send {}", true, false},
                      BoundCase{"trait T: ::std::marker::Send {}", true, false},
                      // Generic arguments are not looked at in the long form.
                      BoundCase{"trait T: std::marker<u8>::Send<> {}", true, false},
                      BoundCase{"trait T: ::Send {}", false, false},
                      BoundCase{"trait T: marker::Send {}", false, false},
                      BoundCase{"trait T: alloc::marker::Send {}", false, false},
                      BoundCase{"trait T: self::Send {}", false, false},
                      BoundCase{"trait T: Send<> {}", false, false},
                      BoundCase{"trait T: send {}", false, false},
                      BoundCase{"trait T: MySend + Other<Send> {}", false, false},
                      // Modifiers, binders and parentheses are not looked at.
                      BoundCase{"trait T: ?Send {}", true, false},
                      BoundCase{"trait T: for<'a> Send {}", true, false},
                      BoundCase{"trait T: (Sync) {}", false, true}));

}  // namespace
}  // namespace tamblet
