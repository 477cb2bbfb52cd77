// The attribute's handler and the rendering of errors.
#pragma once
#include <stdint.h>

#include "syntax/error.h"
#include "syntax/token_range.h"
#include "syntax/tree.h"
#include "syntax/vec.h"

namespace tamblet {

// One invocation of `#[tamblet(args)] item` over a tree that holds both
// streams. Returns the output as token indices into the tree: the printed
// item, or one rendered error and nothing else. Never fails: every error is
// rendered (one that the compiler reports itself as nothing).
Vec<uint32_t> tamblet(Tree& tree, TokenRange args, TokenRange item);

// Appends `::core::compile_error! { "message" }`: tokens 1-7 carry the error's
// start span, the brace group and its string literal the end span. Appends
// nothing for an error that the compiler reports itself.
void render_error(Tree& tree, const Error& error, Vec<uint32_t>& out);

}  // namespace tamblet
