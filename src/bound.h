// The marker bounds on `Self` that a rewritten trait method may require.
#pragma once
#include <stddef.h>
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

// The marker bounds a method asks of `Self`, in order: at most two, `Sync`
// before `Send`.
struct SelfBounds {
  InferredBound list[2];
  size_t count = 0;
};

// What `Self` must implement for a future that holds this receiver (a
// Receiver node) to be `Send`, read from the receiver's type: `self` stands
// for `Self`, `&self` for `&Self`, `&mut self` for `&mut Self`. Through `&T`
// the future needs `T: Sync`; through `&mut T`, `Box<T>` and `Pin<T>` it needs
// of `T` what it needs of the whole; through `Arc<T>` it needs `T: Sync +
// Send`, at any depth (`&Arc<Self>`, `Pin<&Self>`). A type that does not reach
// `Self` through these alone (`Rc<Self>`, another wrapper) keeps the fixed
// answer: `Sync` for a reference without `mut`, `Sync + Send` for `Arc<Self>`,
// `Send` for anything else. Wrappers are known by the last segment of their
// path, whatever comes before it (`::std::sync::Arc`, `alloc::boxed::Box`).
SelfBounds receiver_bounds(const Tree& tree, NodeId receiver);

}  // namespace tamblet
