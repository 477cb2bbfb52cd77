/*
 * Checks how the inferred bounds Send and Sync are named, printed as tokens, recognised among a
 * trait's written supertraits and derived from a method's receiver type. The first tests call the
 * functions directly. The table-driven ones parse a short piece of source with ParsedSource, pick
 * the supertraits or the first argument out of the tree, and compare the answer with the row's
 * expectation. A last test feeds in a receiver type nested thousands of levels deep.
 */
#include "src/bound.h"

#include <gtest/gtest.h>


#include "syntax/vec.h"
#include "syntax/views.h"
#include "tests/cpp/parsed_source.h"

namespace tamblet {
namespace {

using testing::ParsedSource;

// The enum order, Send before Sync, is separate from the order of a receiver's list, which the
// cases below expect as "Sync Send".
TEST(InferredBound, TextInDeclarationOrder) {
  EXPECT_EQ(as_str(InferredBound::Send), "Send");
  EXPECT_EQ(as_str(InferredBound::Sync), "Sync");
  EXPECT_LT(static_cast<int>(InferredBound::Send), static_cast<int>(InferredBound::Sync));
}

TEST(InferredBound, PrintsTheMarkerPathAtCallSite) {
  for (InferredBound b : {InferredBound::Send, InferredBound::Sync}) {
    Tree tree;
    Vec<uint32_t> out{tree.new_ident("before", SpanId::call_site())};
    print_inferred_bound(tree, b, out);
    // One token was there before, and the path adds nine: three `::` of two punctuation tokens
    // each, plus `core`, `marker` and the trait name.
    ASSERT_EQ(out.size(), 10u);  // appended after what was there
    EXPECT_TRUE(testing::same_tokens(tree, out, std::string("before ::core::marker::") + std::string(as_str(b))));
    // Entry i - 1 belongs to token i. In each `::` the first colon is Joint and the second Alone,
    // so that the pair reads as one path separator. The third and sixth entries only hold the
    // places of `core` and `marker`, which are identifiers and are not compared.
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

// One whole trait item and the answers expected from two separate has_bound() calls. The text is a
// string literal, so copies of a case can share the pointer.
struct BoundCase {
  const char* trait;
  bool send;
  bool sync;
};
// GoogleTest finds this overload by argument-dependent lookup and shows the source text for a case
// instead of its raw bytes.
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.trait; }

class HasBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(HasBoundTest, RecognisesTheWrittenForms) {
  ParsedSource src(GetParam().trait);
  NodeId item = src.item();
  ASSERT_TRUE(item.valid());
  // The lookup result is passed on unchecked: with no bounds written, as in `trait T {}`,
  // has_bound() must still answer false for both markers.
  NodeId supertraits = src.tree.find(item, NodeKind::Bounds);
  EXPECT_EQ(has_bound(src.tree, supertraits, InferredBound::Send), GetParam().send);
  EXPECT_EQ(has_bound(src.tree, supertraits, InferredBound::Sync), GetParam().sync);
}

// Two spellings count: the bare name, and `std` or `core` followed by `marker` and the name, with
// or without a leading `::`. The bare form is strict, so `::Send` and `Send<>` are both refused.
// Names match whole and case-sensitively, and arguments of other traits are not searched, which is
// why `MySend + Other<Send>` gives false.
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

// What `Self` must implement for a future holding the receiver to be `Send`,
// as the printed list ("Sync Send", "Send", …).
struct ReceiverCase {
  // Spliced between the parentheses of `fn f(...)`, so it has to be a complete first parameter.
  const char* receiver;
  // Compared as text, so the order counts as well as the members: "Send Sync" would not match
  // "Sync Send".
  const char* bounds;
};
void PrintTo(const ReceiverCase& c, std::ostream* os) { *os << c.receiver; }

class ReceiverBoundsTest : public ::testing::TestWithParam<ReceiverCase> {};

TEST_P(ReceiverBoundsTest, FollowsTheReceiverType) {
  ParsedSource src(std::string("fn f(") + GetParam().receiver + ")");
  NodeId sig = src.signature();
  ASSERT_TRUE(sig.valid());
  Vec<NodeId> args = SignatureView(src.tree, sig).args();
  ASSERT_FALSE(args.empty());
  // An ordinary typed parameter would be another node kind, so this stops the test before
  // receiver_bounds() is given something that is not a receiver.
  ASSERT_EQ(src.tree.kind(args[0]), NodeKind::Receiver);
  SelfBounds got = receiver_bounds(src.tree, args[0]);
  std::string printed;
  // Only the first `count` entries of the list are read.
  for (size_t i = 0; i < got.count; ++i) {
    if (i > 0) printed += " ";
    printed += std::string(as_str(got.list[i]));
  }
  EXPECT_EQ(printed, GetParam().bounds);
}

// A shared reference asks for Sync, since `&T` is Send only when `T` is Sync; owned values and
// `&mut` ask for Send. `Arc<Self>` asks for both, even under `&mut`, but `Arc<&Self>` only for
// Sync, because `&Self` is Send and Sync as soon as `Self` is Sync. When the type cannot be
// followed, the outermost layer decides: `&Rc<Self>` gives Sync and `Rc<Self>` gives Send.
// `Box<Self, A>`, with its second argument, falls under this too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiverBoundsTest,
    ::testing::Values(
        // The forms whose fixed answer already held.
        ReceiverCase{"self", "Send"}, ReceiverCase{"mut self", "Send"}, ReceiverCase{"&self", "Sync"},
        ReceiverCase{"&'a self", "Sync"}, ReceiverCase{"&mut self", "Send"}, ReceiverCase{"&'a mut self", "Send"},
        ReceiverCase{"self: Self", "Send"}, ReceiverCase{"self: &Self", "Sync"},
        ReceiverCase{"self: &mut Self", "Send"}, ReceiverCase{"mut self: Box<Self>", "Send"},
        ReceiverCase{"self: Arc<Self>", "Sync Send"}, ReceiverCase{"self: ::std::sync::Arc<Self>", "Sync Send"},
        ReceiverCase{"self: Pin<&mut Self>", "Send"}, ReceiverCase{"self: Pin<Box<Self>>", "Send"},
        // Through a reference, Pin and Arc at any depth.
        ReceiverCase{"self: &Arc<Self>", "Sync Send"}, ReceiverCase{"self: &'a mut Arc<Self>", "Sync Send"},
        ReceiverCase{"self: Pin<&Self>", "Sync"}, ReceiverCase{"self: std::pin::Pin<&'a Self>", "Sync"},
        ReceiverCase{"self: Pin<Arc<Self>>", "Sync Send"}, ReceiverCase{"self: &Box<Self>", "Sync"},
        ReceiverCase{"self: &mut Box<Self>", "Send"}, ReceiverCase{"self: Box<&mut Self>", "Send"},
        ReceiverCase{"self: alloc::boxed::Box<Arc<Self>>", "Sync Send"},
        ReceiverCase{"self: Pin<&mut Pin<Box<Self>>>", "Send"}, ReceiverCase{"self: (&Self)", "Sync"},
        ReceiverCase{"self: Arc<&Self>", "Sync"},
        // Rc and unknown wrappers keep the fixed answer.
        ReceiverCase{"self: Rc<Self>", "Send"}, ReceiverCase{"self: &Rc<Self>", "Sync"},
        ReceiverCase{"self: Pin<Rc<Self>>", "Send"}, ReceiverCase{"self: &mut Rc<Self>", "Send"},
        ReceiverCase{"self: Arc<Other>", "Send"}, ReceiverCase{"self: &Arc<Other>", "Sync"},
        ReceiverCase{"self: Wrapper<Self>", "Send"}, ReceiverCase{"self: Box<Self, A>", "Send"},
        ReceiverCase{"self: Box<Self::Inner>", "Send"}, ReceiverCase{"self: <Self as Tr>::Arc", "Send"},
        ReceiverCase{"self: Arc", "Send"}));

// Deep nesting is walked without recursion.
TEST(ReceiverBounds, WalksDeepNestingInALoop) {
  std::string type = "Self";
  // Even steps prepend `&mut ` and odd steps wrap in `Box<...>`: `&mut Self`, then `Box<&mut
  // Self>`, then `&mut Box<&mut Self>`. After 2000 steps there are 1000 layers of each, with a Box
  // outermost, and the next line puts one shared reference around them all.
  for (int i = 0; i < 2000; ++i) type = (i % 2 ? "Box<" : "&mut ") + type + (i % 2 ? ">" : "");
  ParsedSource src("fn f(self: &" + type + ")");
  NodeId sig = src.signature();
  ASSERT_TRUE(sig.valid());
  // The vector returned by args() is a temporary that lives until the end of this statement, so
  // its element stays valid during the call.
  SelfBounds got = receiver_bounds(src.tree, SignatureView(src.tree, sig).args()[0]);
  // Must hold before list[0] is read. The single Sync comes from the outer `&`: `Box` and `&mut`
  // are Sync when what they hold is, so the demand passes down unchanged to `Self`.
  ASSERT_EQ(got.count, 1u);
  EXPECT_EQ(got.list[0], InferredBound::Sync);
}

}  // namespace
}  // namespace tamblet
