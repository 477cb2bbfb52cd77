#include "syntax/keywords.h"

namespace tamblet {

bool is_reserved_word(Str w) {
  // By length: most identifiers are ruled out by it, or after a few compares.
  switch (w.size()) {
    case 2: return w == "as" || w == "do" || w == "fn" || w == "if" || w == "in";
    case 3:
      return w == "box" || w == "for" || w == "let" || w == "mod" || w == "mut" || w == "pub" ||
             w == "ref" || w == "use";
    case 4:
      return w == "else" || w == "enum" || w == "impl" || w == "loop" || w == "move" || w == "priv" ||
             w == "true" || w == "type";
    case 5:
      return w == "break" || w == "const" || w == "false" || w == "final" || w == "macro" ||
             w == "match" || w == "trait" || w == "where" || w == "while" || w == "yield";
    case 6:
      return w == "become" || w == "extern" || w == "return" || w == "static" || w == "struct" ||
             w == "typeof" || w == "unsafe";
    case 7: return w == "unsized" || w == "virtual";
    case 8: return w == "abstract" || w == "continue" || w == "override";
    default: return false;
  }
}

bool is_path_segment_keyword(Str w) {
  return w == "self" || w == "Self" || w == "super" || w == "crate";
}

}  // namespace tamblet
