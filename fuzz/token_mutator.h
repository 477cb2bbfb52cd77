// Token-level mutation of Rust source, for the structure-aware fuzz targets.
//
// The input is lexed and changed a few times as a token sequence: whole token
// trees deleted, duplicated, repeated, swapped or moved; tokens inserted from
// the input itself or from a list of the tokens that matter to the rewriting
// (`async`, `self`, lifetimes, `impl`, …); identifiers replaced, punctuation
// spacing flipped; groups given other delimiters, wrapped, unwrapped or nested
// hundreds of levels deep; `async` put before a `fn`. Now and then a single
// delimiter is dropped or changed, which leaves the groups unbalanced. The
// result is written back as source text.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tamblet::fuzz {

// Mutates the source text in data[0, size) in place; returns the new size (at
// most max_size), or 0 when the input does not lex or no mutation fit, in
// which case the caller mutates the bytes instead.
size_t mutate_tokens(uint8_t* data, size_t size, size_t max_size, unsigned seed);

// Writes into `out` a token sequence made of a prefix of `a` and token trees
// of `b`; returns its size (at most max_out), or 0 when either input does not
// lex or the result does not fit.
size_t cross_over_tokens(const uint8_t* a, size_t a_size, const uint8_t* b, size_t b_size, uint8_t* out,
                         size_t max_out, unsigned seed);

}  // namespace tamblet::fuzz
