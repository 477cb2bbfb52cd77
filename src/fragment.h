// Parsing back the syntax that the rewriting builds.
//
// New syntax is built as tokens with the quasi-quote templates (syntax/quote.h),
// which lay each instantiation out as one contiguous run, and is then parsed
// into the node it becomes. A run that does not parse means the rewriting
// built something the grammar rejects: an internal error, reported at the
// call site so that it reaches the user as one compile error.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "syntax/error.h"
#include "syntax/parser.h"
#include "syntax/tree.h"

namespace tamblet {

inline Error internal_error(std::string_view what) {
  return Error::at(SpanId::call_site(), "internal error: " + std::string(what));
}

// Parses all of `run` (an instantiation's tokens) with `step`, a callable
// taking a Parser& and returning Result<NodeId>.
template <class F>
Result<NodeId> parse_fragment(Tree& tree, const std::vector<uint32_t>& run, F step) {
  if (run.empty()) return internal_error("an empty fragment");
  for (size_t i = 1; i < run.size(); ++i) {
    if (run[i] != run[0] + i) return internal_error("a fragment that is not one run");
  }
  Result<NodeId> r = parse_whole(tree, run.front(), run.back() + 1, SpanId::call_site(), step);
  if (!r.ok()) return internal_error(r.error().message);
  return r;
}

}  // namespace tamblet
