/*
 * Checks how a prefix and a number combine into one text, at ordinary values, at the largest
 * size_t and past the prefix limit, reading each result back through view().
 */
#include "src/numbered_name.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

namespace tamblet {
namespace {

TEST(NumberedName, PrefixThenDecimalNumber) {
  struct Case {
    std::string_view prefix;
    size_t number;
    std::string_view name;
  };
  const Case cases[] = {
      {"__arg", 0, "__arg0"},
      {"__arg", 7, "__arg7"},
      {"life", 10, "life10"},
      {"life", 1203, "life1203"},
      {"", 42, "42"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberedName(c.prefix, c.number).view(), c.name) << c.prefix << c.number;
  }
}

TEST(NumberedName, LargestNumberFits) {
  const size_t largest = std::numeric_limits<size_t>::max();
  EXPECT_EQ(NumberedName("__arg", largest).view(), "__arg" + std::to_string(largest));
}

TEST(NumberedName, LongPrefixIsCutAtTheLimit) {
  // Five characters go over the limit; the cut falls on the prefix, and the digit after it stays
  // whole.
  const std::string prefix(NumberedName::kMaxPrefix + 5, 'p');
  EXPECT_EQ(NumberedName(prefix, 3).view(), std::string(NumberedName::kMaxPrefix, 'p') + "3");
}

}  // namespace
}  // namespace tamblet
