// The reserved words that decide what a token can start: words that are
// keywords only in some editions or places stay identifiers, and nothing that
// merely resembles a keyword is one. (The list itself is not repeated here;
// the parser tests show what a reserved word cannot be.)
#include "syntax/keywords.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tamblet {
namespace {

TEST(Keywords, OtherWordsAreNot) {
  constexpr std::string_view kOthers[] = {
      // edition- or place-dependent words, and the path-segment keywords
      "async", "await", "dyn", "try", "gen", "union", "auto", "default", "safe", "raw", "macro_rules",
      "self", "Self", "super", "crate",
      // near misses: a letter more, less or changed, another case
      "", "a", "asx", "fns", "lett", "brea", "breaks", "Const", "continu", "continues", "abstracts",
      "overrid", "virtuals", "yields", "x", "_", "__tamblet_body",
  };
  for (std::string_view w : kOthers) EXPECT_FALSE(is_reserved_word(w)) << w;
  for (std::string_view w : {"self", "Self", "super", "crate"}) EXPECT_TRUE(is_path_segment_keyword(w)) << w;
  EXPECT_FALSE(is_path_segment_keyword("SELF"));
}

}  // namespace
}  // namespace tamblet
