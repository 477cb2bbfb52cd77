// The reserved words that decide what a token can start: every keyword and
// reserved word of every edition, and nothing that merely resembles one.
#include "syntax/keywords.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tamblet {
namespace {

TEST(Keywords, EveryReservedWordIsRecognised) {
  constexpr std::string_view kReserved[] = {
      "as",     "break",  "const",  "continue", "else",     "enum",    "extern", "false", "fn",
      "for",    "if",     "impl",   "in",       "let",      "loop",    "match",  "mod",   "move",
      "mut",    "pub",    "ref",    "return",   "static",   "struct",  "trait",  "true",  "type",
      "unsafe", "use",    "where",  "while",    "abstract", "become",  "box",    "do",    "final",
      "macro",  "override", "priv", "typeof",   "unsized",  "virtual", "yield",
  };
  for (std::string_view w : kReserved) EXPECT_TRUE(is_reserved_word(w)) << w;
}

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
