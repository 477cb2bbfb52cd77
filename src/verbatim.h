// A function without a body inside an impl, read back from the raw tokens
// the impl grammar keeps for it (`async fn f(&self);`).
#pragma once
#include <cstdint>
#include <vector>

#include "syntax/error.h"
#include "syntax/tree.h"

namespace tamblet {

// A Fn node: Attr* Vis? `default`? Signature `;`.
struct VerbatimFn {
  NodeId node;

  NodeId signature(const Tree& tree) const { return tree.find(node, NodeKind::Signature); }
  // Whether the signature has the `async` qualifier.
  bool is_async(const Tree& tree) const;
};

// Whole-stream parse of tokens [begin, end) of `tree` as a bodiless function:
// outer attributes, a visibility, `default`, a signature and the `;` that
// must end the range. Nothing is skipped or retried; any other form fails.
Result<VerbatimFn> parse_verbatim_fn(Tree& tree, uint32_t begin, uint32_t end);

// Appends the function's tokens: attributes, visibility, `default`, the
// signature, `;`.
void print_verbatim_fn(Tree& tree, const VerbatimFn& fn, std::vector<uint32_t>& out);

}  // namespace tamblet
