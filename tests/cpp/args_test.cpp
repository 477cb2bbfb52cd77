/*
 * Checks how the attribute's argument list is turned into an Args value, whose `local` flag is set
 * by `?Send`. A table drives the whole-input parse through parse_args and pins the single message
 * given for malformed lists. Further tests build token trees by hand for spacing and invisible
 * groups, which plain text does not express directly. The last ones run try_parse and
 * kw::Send::parse on a Parser of their own, to check how far they read and which span they keep.
 */
#include "src/args.h"

#include <gtest/gtest.h>

#include "tests/cpp/test_support.h"

namespace tamblet {
namespace {

// Runs Args::parse over tokens 0 to end and requires that it uses them up, which is why `?Send,`
// and `?Send ?Send` fail although they start well. Errors at the end of input get the call site as
// their span.
Result<Args> parse_args(Tree& tree, uint32_t end) {
  return parse_whole(tree, 0, end, SpanId::call_site(), [](Parser& p) { return Args::parse(p); });
}

// One table row. `local` is compared just for rows with ok set; in the failing rows its value has
// no effect.
struct ArgsCase {
  const char* tokens;
  bool ok;
  bool local;
};

class ArgsTable : public ::testing::TestWithParam<ArgsCase> {};

// The outcome is asserted first, because the value and the error of a Result may each be read in
// one of the two cases only.
TEST_P(ArgsTable, GivesTheOutcome) {
  const ArgsCase& c = GetParam();
  testing::Source src(c.tokens);
  Result<Args> args = parse_args(src.tree, src.size());
  ASSERT_EQ(args.ok(), c.ok) << c.tokens;
  if (c.ok) {
    EXPECT_EQ(args->local, c.local) << c.tokens;
    // The accepted rows end here; what follows reads the error.
    return;
  }
  // Whatever went wrong, the one fixed message at the call site.
  EXPECT_EQ(args.error().message, "expected #[tamblet] or #[tamblet(?Send)]");
  // Both ends are checked, so the error may not stretch over the offending tokens.
  EXPECT_EQ(args.error().start, SpanId::call_site());
  EXPECT_EQ(args.error().end, SpanId::call_site());
}

// Near misses matter most here: another case (`?send`), a raw identifier (`?r#Send`), a lifetime
// (`?'Send`) and a string holding the right text must all be refused.
INSTANTIATE_TEST_SUITE_P(Args, ArgsTable,
                         ::testing::Values(ArgsCase{"", true, false},
                                           ArgsCase{"?Send", true, true},
                                           ArgsCase{"? Send", true, true},
                                           ArgsCase{"Send", false, false},
                                           ArgsCase{"?Sync", false, false},
                                           ArgsCase{"?send", false, false},
                                           ArgsCase{"?r#Send", false, false},
                                           ArgsCase{"?", false, false},
                                           ArgsCase{"?Send,", false, false},
                                           ArgsCase{"?Send ?Send", false, false},
                                           ArgsCase{"(?Send)", false, false},
                                           ArgsCase{"Send?", false, false},
                                           ArgsCase{"?'Send", false, false},
                                           ArgsCase{"\"?Send\"", false, false},
                                           ArgsCase{",", false, false}),
                         [](const ::testing::TestParamInfo<ArgsCase>& info) {
                           // The tokens spelled out, for a readable and stable name.
                           std::string name = std::to_string(info.index) + "_";
                           // Test names may hold only letters, digits and underscores, so the
                           // other characters are spelled out. The leading index keeps names
                           // unique: `?Send` becomes `1_QSend`, `(?Send)` becomes `10_PQSendP`,
                           // and the empty row is just `0_`.
                           for (const char* c = info.param.tokens; *c; ++c) {
                             switch (*c) {
                               case '?': name += "Q"; break;
                               case ' ': name += "_"; break;
                               case ',': name += "Comma"; break;
                               case '(': case ')': name += "P"; break;
                               case '#': name += "Hash"; break;
                               case '\'': name += "Tick"; break;
                               case '"': name += "Quote"; break;
                               // Copies the character unchanged, so a new row using punctuation
                               // not listed above needs its own case.
                               default: name += *c; break;
                             }
                           }
                           return name;
                         });

// A host may mark the `?` as joint or alone, and both have to give the same result. The tree is
// built by hand to control that flag.
TEST(Args, QuestionMarkSpacingDoesNotMatter) {
  for (Spacing spacing : {Spacing::Alone, Spacing::Joint}) {
    Tree tree;
    tree.new_punct('?', spacing, SpanId::input(0));
    tree.new_ident("Send", SpanId::input(1));
    Result<Args> args = parse_args(tree, 2);
    ASSERT_TRUE(args.ok());
    EXPECT_TRUE(args->local);
  }
}

TEST(Args, InvisibleGroupsAreNotLookedInto) {
  // `?Send` wrapped in a none-delimited group, and `?Send` followed by an
  // empty one: both are malformed argument lists.
  for (bool trailing_empty : {false, true}) {
    // Both rounds produce four tokens. Without trailing_empty they are Open 0, `?` 1, Send 2,
    // Close 3; with it, `?` 0, Send 1, Open 2, Close 3.
    Tree tree;
    uint32_t open = 0;
    if (!trailing_empty) open = tree.new_open(Delim::None, SpanId::input(0));
    tree.new_punct('?', Spacing::Alone, SpanId::input(1));
    tree.new_ident("Send", SpanId::input(2));
    if (trailing_empty) open = tree.new_open(Delim::None, SpanId::input(0));
    // The closing token needs the index of its opening one, so `open` is kept from whichever
    // branch created it.
    tree.new_close(Delim::None, SpanId::input(0), open);
    Result<Args> args = parse_args(tree, static_cast<uint32_t>(tree.tokens.size()));
    ASSERT_FALSE(args.ok()) << trailing_empty;
    EXPECT_EQ(args.error().start, SpanId::call_site());
  }
}

// The tokens are `?` 0, Send 1, `,` 2 and x 3. Unlike Args::parse under parse_whole, try_parse
// tolerates what follows and leaves it to the caller.
TEST(Args, TryParseReadsOnlyTheLeadingQuestionSend) {
  testing::Source src("?Send , x");
  ParseShared shared;
  shared.tree = &src.tree;
  Parser p(shared, 0, src.size(), SpanId::call_site());
  Result<Args> args = try_parse(p);
  ASSERT_TRUE(args.ok());
  EXPECT_TRUE(args->local);
  EXPECT_EQ(p.pos(), 2u);

  // Starts on the comma, where no `?` follows: that is a success with local unset, not an error.
  Parser none(shared, 2, src.size(), SpanId::call_site());
  Result<Args> plain = try_parse(none);
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(plain->local);
  EXPECT_EQ(none.pos(), 2u);  // nothing consumed

  // Once a `?` is seen, `Send` has to follow; `?Sync` is an error and not treated as absent
  // arguments.
  testing::Source bad("?Sync");
  ParseShared bad_shared;
  bad_shared.tree = &bad.tree;
  Parser q(bad_shared, 0, bad.size(), SpanId::call_site());
  EXPECT_FALSE(try_parse(q).ok());
}

TEST(Args, SendKeywordKeepsItsSpan) {
  testing::Source src("Send");
  ParseShared shared;
  shared.tree = &src.tree;
  Parser p(shared, 0, src.size(), SpanId::call_site());
  Result<kw::Send> send = kw::Send::parse(p);
  ASSERT_TRUE(send.ok());
  EXPECT_EQ(send->span, src.span_of("Send"));
}

}  // namespace
}  // namespace tamblet
