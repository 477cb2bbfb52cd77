/*
 * Runs Str and std::string_view over the same tables of inputs and expects equal answers for
 * searching, slicing, prefixes and ordering. Separate tests cover substr past the end, where the
 * two differ, and conversion to and from the standard string types.
 */
#include "syntax/str.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/std_text.h"

namespace tamblet {
namespace {

// The answers are std::string_view's, which the core's Str replaces.
TEST(Str, FindAndSubstrAnswerAsTheStandardView) {
  struct Case {
    const char* text;
    const char* needle;
    size_t pos;
  };
  const Case cases[] = {
      {"", "", 0},        {"", "a", 0},         {"abc", "", 0},       {"abc", "", 3},
      {"abc", "", 4},     {"abc", "c", 0},      {"abc", "c", 3},      {"abcabd", "abd", 0},
      {"abcabd", "ab", 1}, {"ab", "abc", 0},    {"aab", "ab", 0},     {"abc", "abc", 1},
  };
  for (const Case& c : cases) {
    const std::string_view want(c.text);
    const Str got(c.text);
    // The start position counts: "ab" in "abcabd" from 1 skips the match at 0 and gives 3. An
    // empty needle is found at 3 in "abc", but not from 4.
    EXPECT_EQ(got.find(Str(c.needle), c.pos), want.find(c.needle, c.pos)) << c.text << " / " << c.needle;
    if (c.needle[0] != '\0') {
      EXPECT_EQ(got.find(c.needle[0], c.pos), want.find(c.needle[0], c.pos)) << c.text << " / " << c.needle;
    }
    // std::string_view::substr throws when the position is past the end, as in the row that starts
    // at 4 in "abc".
    if (c.pos <= want.size()) {
      EXPECT_EQ(got.substr(c.pos, 2), want.substr(c.pos, 2)) << c.text;
      EXPECT_EQ(got.substr(c.pos), want.substr(c.pos)) << c.text;
    }
    EXPECT_EQ(got.starts_with(c.needle), want.starts_with(c.needle)) << c.text << " / " << c.needle;
    EXPECT_EQ(got.ends_with(c.needle), want.ends_with(c.needle)) << c.text << " / " << c.needle;
  }
}

TEST(Str, SubstrPastTheEndIsEmptyAtTheEnd) {
  const Str s("abc");
  EXPECT_TRUE(s.substr(7).empty());
  EXPECT_EQ(s.substr(7).data(), s.data() + 3);
}

TEST(Str, ComparesBytesAsUnsignedThenLength) {
  struct Case {
    std::string_view a, b;
  };
  // The byte 0xff must sort after "a" (255 against 97); compared as signed chars it would be
  // negative and sort before it.
  const Case cases[] = {{"", ""}, {"a", ""}, {"a", "b"}, {"ab", "a"}, {"\xff", "a"}, {"abc", "abd"}, {"x", "x"}};
  for (const Case& c : cases) {
    // The standard fixes only the sign of compare's result, so the signs are compared and not the
    // values.
    const int want = c.a.compare(c.b);
    const int got = Str(c.a).compare(c.b);
    EXPECT_EQ(got < 0, want < 0) << c.a << " vs " << c.b;
    EXPECT_EQ(got > 0, want > 0) << c.a << " vs " << c.b;
    EXPECT_EQ(Str(c.a) == Str(c.b), c.a == c.b) << c.a << " vs " << c.b;
    EXPECT_EQ(Str(c.a) < Str(c.b), c.a < c.b) << c.a << " vs " << c.b;
  }
}

TEST(Str, ViewsTheStandardTypesAndCopiesIntoThem) {
  // The explicit length 8 (4 + 1 + 3) keeps the NUL and what follows it.
  const std::string owned("with\0nul", 8);
  const Str s = owned;
  EXPECT_EQ(s.size(), 8u);
  // The same address shows that Str views the string's buffer, so the string must outlive it.
  EXPECT_EQ(s.data(), owned.data());
  EXPECT_EQ(std::string(s), owned);
  EXPECT_EQ(std::string_view(s), std::string_view(owned));
  EXPECT_EQ(s, owned);
  EXPECT_EQ(owned, s);
  EXPECT_NE(s, "with");  // a C string ends at its NUL
}

}  // namespace
}  // namespace tamblet
