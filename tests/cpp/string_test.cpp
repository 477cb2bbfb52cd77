/*
 * Checks String's own storage handling by building the same text in several ways and comparing it
 * with std::string. The lengths in kLengths drive the append, copy, move and self-append tests, so
 * the same steps run on short and long text. Concatenation and decimal formatting are checked on
 * fixed values.
 */
#include "syntax/string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "text/std_text.h"

namespace tamblet {
namespace {

// Lengths on both sides of the text kept inside the object.
constexpr size_t kLengths[] = {0, 1, 14, 15, 16, 17, 31, 32, 100};

std::string pattern(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

TEST(String, AppendsPushesAndEndsInNul) {
  for (size_t n : kLengths) {
    const std::string want = pattern(n);
    String by_char;
    for (char c : want) by_char.push_back(c);
    String by_piece;
    // The last piece may be shorter than 3: for n = 16 the piece at 15 is a single character.
    for (size_t i = 0; i < n; i += 3) by_piece += Str(want).substr(i, 3);
    for (const String* s : {&by_char, &by_piece}) {
      EXPECT_EQ(*s, want);
      EXPECT_EQ(s->size(), n);
      EXPECT_EQ(s->c_str()[n], '\0');
    }
  }
}

TEST(String, CopiesAndMovesKeepTheTextAndEmptyTheSource) {
  for (size_t n : kLengths) {
    const std::string want = pattern(n);
    String original(want);
    String copy(original);
    EXPECT_EQ(copy, want);
    EXPECT_EQ(original, want);
    String moved(std::move(copy));
    EXPECT_EQ(moved, want);
    // Stricter than std::string, whose moved-from content is unspecified: a moved-from String must
    // be empty, end in NUL and accept new text, as the append at the end of the loop shows.
    EXPECT_TRUE(copy.empty());  // NOLINT: moved from on purpose
    EXPECT_EQ(copy.c_str()[0], '\0');
    String assigned("x");
    assigned = moved;
    EXPECT_EQ(assigned, want);
    // The target already holds 40 characters, so the move has old text to replace even when n is
    // 0.
    String move_assigned(pattern(40));
    move_assigned = std::move(moved);
    EXPECT_EQ(move_assigned, want);
    copy += "reused";
    EXPECT_EQ(copy, "reused");
  }
}

TEST(String, AppendsAPartOfItself) {
  for (size_t n : kLengths) {
    const std::string want = pattern(n);
    String s(want);
    // The source is the destination's own buffer; if growing released the old text before copying
    // it, the append would read freed memory.
    s += s;
    EXPECT_EQ(s, want + want);
    s.append(Str(s).substr(1));
    // For n = 1 this is "aa" plus "a". For n = 0 std::string's substr(1) would throw, so the
    // expected side starts at 0, while Str clamps.
    EXPECT_EQ(s, want + want + (want + want).substr(n == 0 ? 0 : 1));
    String t(want);
    // Source and destination can overlap: for n = 15, characters 7 to 14 move to 0 to 7.
    t.assign(Str(t).substr(n / 2));
    EXPECT_EQ(t, want.substr(n / 2));
  }
}

TEST(String, ConcatenatesLiteralsViewsAndStrings) {
  const String name("item");
  const Str view("view");
  EXPECT_EQ("expected `" + name + "`", "expected `item`");
  EXPECT_EQ(view + " and " + name, "view and item");
  EXPECT_EQ(String("a") + String("b") + "c", "abc");
  EXPECT_EQ(name + view, "itemview");
}

TEST(String, DecimalAsTheStandardLibraryWritesIt) {
  EXPECT_EQ(decimal(0), std::to_string(0));
  EXPECT_EQ(decimal(7u), std::to_string(7u));
  EXPECT_EQ(decimal(-1), std::to_string(-1));
  EXPECT_EQ(decimal(1234567890), std::to_string(1234567890));
  // The minimum has no positive counterpart in int64_t, so negating it before taking digits would
  // overflow.
  EXPECT_EQ(decimal(std::numeric_limits<int64_t>::min()), std::to_string(std::numeric_limits<int64_t>::min()));
  EXPECT_EQ(decimal(std::numeric_limits<int64_t>::max()), std::to_string(std::numeric_limits<int64_t>::max()));
  EXPECT_EQ(decimal(std::numeric_limits<uint64_t>::max()), std::to_string(std::numeric_limits<uint64_t>::max()));
  EXPECT_EQ(decimal(std::numeric_limits<size_t>::max()), std::to_string(std::numeric_limits<size_t>::max()));
  EXPECT_EQ(decimal(uint32_t{4000000000u}), std::to_string(4000000000u));
}

}  // namespace
}  // namespace tamblet
