// Words the grammar treats as reserved when deciding what a token can start.
#pragma once
#include <stddef.h>

#include "syntax/always_inline.h"
#include "syntax/str.h"

namespace tamblet {

// Whether the n characters at a and b are the same (n > 0).
bool same_chars(const char* a, const char* b, size_t n);

// Whether `w` is exactly the word `lit`. The length is compared first, in
// line: most words differ from the one asked for by it, and `w == "…"` is a
// call of its own at the shipped level.
template <size_t N>
TAMBLET_ALWAYS_INLINE bool is_word(Str w, const char (&lit)[N]) {
  return w.size() == N - 1 && same_chars(w.data(), lit, N - 1);
}

// Keywords and reserved words of every edition, except the path-segment
// keywords `self`, `Self`, `super`, `crate`. Words that are keywords only in
// some editions (`async`, `await`, `dyn`, `try`, `gen`) or only in some
// places (`union`, `auto`, `default`, `safe`, `raw`, `macro_rules`) are not
// in it: the grammar recognises them by what follows.
bool is_reserved_word(Str word);

// `self`, `Self`, `super`, `crate`: keywords that may stand in a path.
bool is_path_segment_keyword(Str word);

}  // namespace tamblet
