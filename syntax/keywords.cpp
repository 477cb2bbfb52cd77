/*
 * Decides by exact, case-sensitive spelling whether a word is reserved or may stand in a path.
 * Both questions go through is_word, which compares lengths and then calls same_chars. The two
 * sets do not overlap: "self" has four letters but is not in that case, so is_reserved_word gives
 * false for it.
 */
#include "syntax/keywords.h"

namespace tamblet {

bool same_chars(const char* a, const char* b, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

bool is_reserved_word(Str w) {
  // By length: most identifiers are ruled out by it, or after a few compares.
  switch (w.size()) {
    // A word must be listed under its own length, or is_word could never match it. "matches" has
    // seven letters, so it is tested against "unsized" and "virtual" only and gives false.
    case 2:
      return is_word(w, "as") || is_word(w, "do") || is_word(w, "fn") || is_word(w, "if") ||
             is_word(w, "in");
    case 3:
      return is_word(w, "box") || is_word(w, "for") || is_word(w, "let") || is_word(w, "mod") ||
             is_word(w, "mut") || is_word(w, "pub") || is_word(w, "ref") || is_word(w, "use");
    case 4:
      return is_word(w, "else") || is_word(w, "enum") || is_word(w, "impl") || is_word(w, "loop") ||
             is_word(w, "move") || is_word(w, "priv") || is_word(w, "true") || is_word(w, "type");
    case 5:
      return is_word(w, "break") || is_word(w, "const") || is_word(w, "false") || is_word(w, "final") ||
             is_word(w, "macro") || is_word(w, "match") || is_word(w, "trait") || is_word(w, "where") ||
             is_word(w, "while") || is_word(w, "yield");
    case 6:
      return is_word(w, "become") || is_word(w, "extern") || is_word(w, "return") ||
             is_word(w, "static") || is_word(w, "struct") || is_word(w, "typeof") ||
             is_word(w, "unsafe");
    case 7: return is_word(w, "unsized") || is_word(w, "virtual");
    case 8: return is_word(w, "abstract") || is_word(w, "continue") || is_word(w, "override");
    // Empty and one-letter words, and those over eight letters, end here without a compare.
    default: return false;
  }
}

bool is_path_segment_keyword(Str w) {
  return is_word(w, "self") || is_word(w, "Self") || is_word(w, "super") || is_word(w, "crate");
}

}  // namespace tamblet
