// Where a rewritten signature ends for the compiler: its last token placed
// at the last token the user wrote.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "syntax/tree.h"

namespace tamblet {

// For a method with a body, after transform_sig: if the rewritten
// signature's last token is one of ours at the call site, it becomes a copy
// at the span of `written_end`, the last token of the signature as written
// (the compiler reports some diagnostics about the method at the span from
// the signature's first token to its last).
void end_signature_where_written(Tree& tree, NodeId sig, uint32_t written_end);

}  // namespace tamblet
