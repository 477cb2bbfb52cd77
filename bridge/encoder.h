// Encoding: a printed token sequence turned back into the flat records of
// the C ABI. Every token and every whole group that comes out exactly as it
// came in is sent as a REUSE of its input index, so the host hands back the
// compiler's own object instead of rebuilding it; new tokens of one shape
// share one text slice, a group equal to an earlier one is a REPEAT of it, and
// stretches that come again are marked as runs (bridge/run_marker.h).
#pragma once
#include <stdint.h>

#include "syntax/error.h"
#include "syntax/string.h"
#include "syntax/tree.h"
#include "syntax/vec.h"
#include "tamblet_abi.h"

namespace tamblet {

// The output records, their text and the derived-span table, owned by the core.
struct EncodedOutput {
  Vec<tb_record> records;
  String text;
  Vec<tb_derivation> derivations;
};

// Encodes the printed token sequence `printed` (indices into the tree) against
// the item stream it was parsed from, plus the tree's derived spans. Fails
// with an internal error when the sequence is unbalanced or holds a token the
// host could not rebuild (bad span handle, punctuation that is not one
// character, an empty identifier). Linear in the size of the sequence.
Status encode_output(const Tree& tree, const Vec<uint32_t>& printed,
                     const tb_stream& item, EncodedOutput& out);

}  // namespace tamblet
