// Words the grammar treats as reserved when deciding what a token can start.
#pragma once

#include "syntax/str.h"

namespace tamblet {

// Keywords and reserved words of every edition, except the path-segment
// keywords `self`, `Self`, `super`, `crate`. Words that are keywords only in
// some editions (`async`, `await`, `dyn`, `try`, `gen`) or only in some
// places (`union`, `auto`, `default`, `safe`, `raw`, `macro_rules`) are not
// in it: the grammar recognises them by what follows.
bool is_reserved_word(Str word);

// `self`, `Self`, `super`, `crate`: keywords that may stand in a path.
bool is_path_segment_keyword(Str word);

}  // namespace tamblet
