// The core's side of the host bridge: flat records of the C ABI to and from
// the Tree.
//
// Loading copies a host stream into tree tokens (each remembering its input
// index as `origin`). Encoding turns a printed token sequence back into
// records; every token and every whole group that comes out exactly as it came
// in is sent as a REUSE of its input index, so the host hands back the
// compiler's own object instead of rebuilding it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "syntax/error.h"
#include "syntax/token_range.h"
#include "syntax/tree.h"
#include "tamblet_abi.h"

namespace tamblet {

// Appends the tokens of `stream` to the tree and returns where they landed.
// With `keep_origin` each token's origin is its record index (only the item
// stream's tokens can be reused). Every record is checked: a malformed stream
// gives an "internal error: …" at the call site and leaves the tree's tokens
// in an unspecified but valid state.
Result<TokenRange> load_stream(Tree& tree, const tb_stream& stream, bool keep_origin);

// The output records, their text and the derived-span table, owned by the core.
struct EncodedOutput {
  std::vector<tb_record> records;
  std::string text;
  std::vector<tb_derivation> derivations;
};

// Encodes the printed token sequence `printed` (indices into the tree) against
// the item stream it was parsed from, plus the tree's derived spans. Fails
// with an internal error when the sequence is unbalanced or holds a token the
// host could not rebuild (bad span handle, punctuation that is not one
// character, an empty identifier). Linear in the size of the sequence.
Status encode_output(const Tree& tree, const std::vector<uint32_t>& printed,
                     const tb_stream& item, EncodedOutput& out);

}  // namespace tamblet
