#include "syntax/keywords.h"

namespace tamblet {

bool is_reserved_word(std::string_view w) {
  static constexpr std::string_view kWords[] = {
      "as",    "break",  "const",    "continue", "else",    "enum",   "extern", "false",
      "fn",    "for",    "if",       "impl",     "in",      "let",    "loop",   "match",
      "mod",   "move",   "mut",      "pub",      "ref",     "return", "static", "struct",
      "trait", "true",   "type",     "unsafe",   "use",     "where",  "while",
      "abstract", "become",   "box",     "do",     "final",  "macro",
      "override", "priv", "typeof",  "unsized",  "virtual", "yield",
  };
  for (std::string_view k : kWords) {
    if (k == w) return true;
  }
  return false;
}

bool is_path_segment_keyword(std::string_view w) {
  return w == "self" || w == "Self" || w == "super" || w == "crate";
}

}  // namespace tamblet
