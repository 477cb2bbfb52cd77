// The marker bounds on `Self` that a rewritten trait method may require.
#pragma once
#include <stdint.h>

#include "syntax/str.h"
#include "syntax/tree.h"
#include "syntax/vec.h"

namespace tamblet {

// One of the two marker traits a boxed future may need `Self` to implement.
// A plain value; the order of the enumerators is fixed.
enum class InferredBound : uint8_t { Send, Sync };

// "Send" or "Sync".
Str as_str(InferredBound bound);

// Appends `::core::marker::Send` (or `Sync`) to `out` as new call-site tokens:
// `:` Joint, `:`, `core`, `:` Joint, `:`, `marker`, `:` Joint, `:`, the name.
void print_inferred_bound(Tree& tree, InferredBound bound, Vec<uint32_t>& out);

// Whether a supertrait list (a Bounds node; an invalid id for a trait without
// one) already names the marker trait: as the bare identifier `Send`, or as
// `std::marker::Send` / `core::marker::Send` with or without a leading `::`.
// Lifetime bounds are skipped; `?`, `for<…>` and parentheses around a trait
// bound are not looked at. Aliases and re-exports are not recognised.
bool has_bound(const Tree& tree, NodeId supertraits, InferredBound bound);

}  // namespace tamblet
