// Loading: a host stream of the C ABI copied into tree tokens, each
// remembering its record index as `origin` when it may be reused.
#pragma once
#include "syntax/error.h"
#include "syntax/token_range.h"
#include "syntax/tree.h"
#include "tamblet_abi.h"

namespace tamblet {

// Appends the tokens of `stream` to the tree and returns where they landed.
// With `keep_origin` each token's origin is its record index (only the item
// stream's tokens can be reused). Every record is checked: a malformed stream
// gives an "internal error: …" at the call site and leaves the tree's tokens
// in an unspecified but valid state. The token table is made ready for
// `room` times the stream's tokens after it (what the core adds to them).
Result<TokenRange> load_stream(Tree& tree, const tb_stream& stream, bool keep_origin, uint32_t room = 1);

}  // namespace tamblet
