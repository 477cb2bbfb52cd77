// Finding trait definitions and impl blocks in a lexed file without parsing it.
#pragma once
#include <cstdint>

#include "syntax/tree.h"
#include "syntax/vec.h"

namespace tamblet {

// Token range [begin, end) of one item.
struct TokenRange {
  uint32_t begin = 0;
  uint32_t end = 0;
};

// Every trait definition and impl block among tokens [begin, end), at any
// depth (inside modules, functions, blocks and other impls), from its outer
// attributes to its closing brace (or `;` for a trait alias), in source order.
//
// Found by token shape alone: a `trait` or `impl` keyword, after the
// qualifiers an item may carry (visibility, `unsafe`, `auto`, `default`,
// `const`) and its outer attributes, standing where an item can start (the
// start of the range or of a `{}` group, or after `;`, `}` or an inner
// attribute). Macro arguments, macro definitions and attributes are not
// looked into: their tokens are not Rust syntax yet.
Vec<TokenRange> find_trait_and_impl_items(const Tree& tree, uint32_t begin, uint32_t end);

}  // namespace tamblet
