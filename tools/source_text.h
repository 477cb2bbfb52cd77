// Readable Rust source text for a token sequence.
#pragma once
#include <cstdint>
#include <string>

#include "syntax/tree.h"
#include "syntax/vec.h"

namespace tamblet {

// Writes the tokens as source text that lexes back to the same tokens: the
// same kinds, texts and delimiters, and the same spacing for every punctuation
// token (a Joint one is written against its successor, an Alone one is never
// written against a following punctuation character). Between other tokens a
// space is left out only where the two cannot fuse into one token.
//
// The layout is a simple one for reading: a line break after `;`, `{`, `}`,
// outer attributes and the commas of a brace group, as long as no `(` or `[`
// group is open; lines are indented by brace depth (capped, so that deeply
// nested input cannot make the text grow quadratically).
//
// Invisible groups have no text: their contents are written, their boundary
// is lost.
std::string to_source_text(const Tree& tree, const Vec<uint32_t>& tokens);

}  // namespace tamblet
