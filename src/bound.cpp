/*
 * Converts between a marker bound and its spelling: print_inferred_bound writes the path as
 * tokens, and has_bound looks for it in a supertrait list. Both take the name from as_str, and the
 * three-segment match ignores a leading `::`, so a printed path would also be recognised.
 */
#include "src/bound.h"

#include "syntax/views.h"

namespace tamblet {

Str as_str(InferredBound bound) {
  switch (bound) {
    case InferredBound::Send: return "Send";
    case InferredBound::Sync: return "Sync";
  }
  // Reached only by a value outside the two enumerators; the function must still return a Str.
  return "Send";
}

void print_inferred_bound(Tree& tree, InferredBound bound, Vec<uint32_t>& out) {
  const SpanId call = SpanId::call_site();
  auto path_sep = [&] {
    // Joint ties this colon to the next one, so the pair reads as a single `::`.
    out.push_back(tree.new_punct(':', Spacing::Joint, call));
    out.push_back(tree.new_punct(':', Spacing::Alone, call));
  };
  path_sep();
  out.push_back(tree.new_ident("core", call));
  path_sep();
  out.push_back(tree.new_ident("marker", call));
  path_sep();
  out.push_back(tree.new_ident(as_str(bound), call));
}

namespace {

bool path_names_bound(const Tree& tree, NodeId path, InferredBound bound) {
  const PathView p(tree, path);
  Vec<NodeId> segments = p.segments();
  const Str name = as_str(bound);
  // A bare identifier: no leading `::`, one segment, no generic arguments.
  if (segments.size() == 1 && !p.is_global() && PathSegmentView(tree, segments[0]).is_bare()) {
    return PathSegmentView(tree, segments[0]).is(name);
  }
  // `std::marker::Send` / `core::marker::Send`, whatever the prefix and arguments.
  if (segments.size() == 3) {
    const PathSegmentView root(tree, segments[0]);
    return (root.is("std") || root.is("core")) && PathSegmentView(tree, segments[1]).is("marker") &&
           PathSegmentView(tree, segments[2]).is(name);
  }
  // Other shapes are a plain no: `marker::Send` has two segments, and `::Send` has one but is
  // global.
  return false;
}

}  // namespace

bool has_bound(const Tree& tree, NodeId supertraits, InferredBound bound) {
  if (!supertraits.valid()) return false;
  for (NodeId trait_bound : BoundsView(tree, supertraits).trait_bounds()) {
    NodeId path = tree.find(trait_bound, NodeKind::Path);
    if (path.valid() && path_names_bound(tree, path, bound)) return true;
  }
  return false;
}

}  // namespace tamblet
