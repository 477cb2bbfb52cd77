// The written return type as the future's output type: whether it can be
// written down inside the impl, and the form it takes there (`impl Trait` as
// `_`).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "src/context.h"
#include "syntax/tree.h"
#include "syntax/views.h"

namespace tamblet {

// The written return type (without its arrow), or invalid.
NodeId written_return_type(const Tree& tree, const SignatureView& sig);

// Replaces every `impl Trait` type inside `type` (in place) by `_`.
void replace_impl_trait_with_infer(Tree& tree, NodeId type);

// Whether `type` mentions `Self::X` for an associated type X of the impl whose
// type is `impl Trait`. Always false in a trait.
bool contains_associated_type_impl_trait(Tree& tree, Context context, NodeId type);

}  // namespace tamblet
