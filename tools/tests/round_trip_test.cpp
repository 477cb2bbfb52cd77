/*
 * Checks the comparisons behind a round trip from source to printed text and back to tokens. The
 * first two tests give the comparing functions good and damaged output by hand. The last two send
 * whole sources through and check the stage, the position and the counts that come back.
 */
#include "tools/round_trip.h"

#include <gtest/gtest.h>

#include <numeric>

#include "text/lexer.h"
#include "tools/corpus_items.h"

namespace tamblet {
namespace {

// The range is half-open: 3 and 6 stand for tokens 3, 4 and 5, and an empty range accepts an empty
// list.
TEST(CheckPrintsBack, AcceptsExactlyTheRangeInOrder) {
  EXPECT_FALSE(check_prints_back({3, 4, 5}, 3, 6).found);
  EXPECT_FALSE(check_prints_back({}, 2, 2).found);
  struct Case {
    Vec<uint32_t> printed;
    // This is the token expected at the first place that differs: {3, 5, 4} has 5 where 4 belongs,
    // so 4. With a token too many it is the end of the range, 6.
    uint32_t at;  // the input token the mismatch names
  } cases[] = {
      {{3, 4}, 5},        // last token lost
      {{3, 4, 5, 6}, 6},  // one printed too many
      {{3, 5, 4}, 4},     // reordered
      {{3, 3, 4, 5}, 4},  // copied
      {{3, 9, 5}, 4},     // a new token in place of an input one
  };
  for (const Case& c : cases) {
    Mismatch m = check_prints_back(c.printed, 3, 6);
    EXPECT_TRUE(m.found);
    EXPECT_EQ(m.token, c.at) << m.message;
  }
}

TEST(CheckRelexes, ComparesKindsTextsAndSpacing) {
  Tree t;
  SourceMap map;
  ASSERT_TRUE(lex("a < -b 'x r#y", t, map).ok());
  Vec<uint32_t> all(t.tokens.size());
  std::iota(all.begin(), all.end(), 0u);
  // Line breaks and spaces may differ as long as no punctuation changes between joint and alone.
  EXPECT_FALSE(check_relexes(t, all, "a< -b\n'x r#y").found);
  EXPECT_TRUE(check_relexes(t, all, "a <-b 'x r#y").found);    // `<` became joint
  EXPECT_TRUE(check_relexes(t, all, "a < -b 'x y").found);     // raw flag lost
  EXPECT_TRUE(check_relexes(t, all, "a < -b 'x r#y z").found); // one token more
  EXPECT_TRUE(check_relexes(t, all, "a < -b \"x").found);      // does not lex
}

TEST(FileRoundTrip, ReportsTheStageAndPosition) {
  FileRoundTrip ok = check_file_round_trip("fn f() -> u8 { 1 }\n");
  EXPECT_TRUE(ok.ok()) << ok.message;
  // `->` counts as two tokens, `-` and `>`, which makes ten.
  EXPECT_EQ(ok.tokens, 10u);

  FileRoundTrip parse = check_file_round_trip("struct A;\n\nfn f(;) { }\n");
  EXPECT_EQ(parse.stage, FileRoundTrip::Stage::Parse);
  EXPECT_EQ(parse.where.substr(0, 2), "3:");
  EXPECT_FALSE(parse.message.empty());

  FileRoundTrip lexing = check_file_round_trip("fn f() { \"open }\n");
  EXPECT_EQ(lexing.stage, FileRoundTrip::Stage::Lex);
  EXPECT_EQ(lexing.where.substr(0, 2), "1:");
}

TEST(TraitAndImplItems, EachFormGoesThroughAGrammarAndFailuresAreLocated) {
  Vec<std::string> problems;
  ItemCheckCounts c = check_trait_and_impl_items(
      "trait A { fn f(&self); }\n"
      "impl A for S { fn f(&self) {} }\n"
      "impl S { fn g() {} }\n"            // inherent: the item grammar
      "default impl<T> A for T {}\n"      // refused by the annotated item by design
      "trait B = A + Send;\n"             // an alias
      "fn h() { impl A for u8 { fn f(&self) {} } }\n",
      problems);
  EXPECT_TRUE(problems.empty()) << problems[0];
  EXPECT_EQ(c.items, 6u);
  // The trait, its impl for S and the impl nested in `h` go through the annotated grammar; the
  // other three of the six do not.
  EXPECT_EQ(c.annotated, 3u);
  EXPECT_EQ(c.failed, 0u);

  problems.clear();
  c = check_trait_and_impl_items("struct S;\nimpl A for S { fn f(;) {} }\n", problems);
  EXPECT_EQ(c.items, 1u);
  EXPECT_EQ(c.failed, 1u);
  ASSERT_EQ(problems.size(), 1u);
  // rfind with position 0 tests for a prefix: the item's own position, the stage, then the line of
  // the error.
  EXPECT_EQ(problems[0].rfind("2:1: item: 2:", 0), 0u) << problems[0];
}

}  // namespace
}  // namespace tamblet
