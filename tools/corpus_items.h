// The item half of the corpus check: every trait definition and impl block of
// a file, parsed alone and printed back.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "syntax/vec.h"


namespace tamblet {

struct ItemCheckCounts {
  size_t items = 0;      // trait definitions and impl blocks found
  size_t annotated = 0;  // of them, parsed as the annotated item
  size_t failed = 0;
  uint64_t tokens = 0;
};

// Lexes `text`, finds its trait definitions and impl blocks at any depth, and
// parses each one alone: as the annotated item where that grammar takes it,
// else (inherent impls, `default impl`, `auto trait`, `const trait`, trait
// aliases) with the plain item grammar. Each must print back exactly its
// tokens. One line per failure ("LINE:COL: message") is appended to
// `problems`.
ItemCheckCounts check_trait_and_impl_items(std::string_view text, Vec<std::string>& problems);

}  // namespace tamblet
