#include "src/bound.h"

namespace tamblet {

std::string_view as_str(InferredBound bound) {
  switch (bound) {
    case InferredBound::Send: return "Send";
    case InferredBound::Sync: return "Sync";
  }
  return "Send";
}

void print_inferred_bound(Tree& tree, InferredBound bound, std::vector<uint32_t>& out) {
  const SpanId call = SpanId::call_site();
  auto path_sep = [&] {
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

// The identifier token of a PathSegment (its first child).
bool segment_ident_is(const Tree& tree, NodeId segment, std::string_view text) {
  const auto& kids = tree.node(segment).children;
  if (kids.empty() || !kids[0].is_token()) return false;
  const Token& t = tree.tok(kids[0].index);
  return t.kind == TokKind::Ident && !t.raw && tree.text_of(kids[0].index) == text;
}

bool path_names_bound(const Tree& tree, NodeId path, InferredBound bound) {
  const auto& kids = tree.node(path).children;
  std::vector<NodeId> segments;
  for (const Child& c : kids) {
    if (c.is_node() && tree.kind(c.as_node()) == NodeKind::PathSegment) {
      segments.push_back(c.as_node());
    }
  }
  const std::string_view name = as_str(bound);
  // A bare identifier: no leading `::`, one segment, no generic arguments.
  if (segments.size() == 1 && !kids.empty() && kids[0].is_node() &&
      tree.node(segments[0]).children.size() == 1) {
    return segment_ident_is(tree, segments[0], name);
  }
  // `std::marker::Send` / `core::marker::Send`, whatever the prefix and arguments.
  if (segments.size() == 3) {
    return (segment_ident_is(tree, segments[0], "std") ||
            segment_ident_is(tree, segments[0], "core")) &&
           segment_ident_is(tree, segments[1], "marker") &&
           segment_ident_is(tree, segments[2], name);
  }
  return false;
}

}  // namespace

bool has_bound(const Tree& tree, NodeId supertraits, InferredBound bound) {
  if (!supertraits.valid()) return false;
  for (const Child& c : tree.node(supertraits).children) {
    if (!c.is_node() || tree.kind(c.as_node()) != NodeKind::TraitBound) continue;
    NodeId path = tree.find(c.as_node(), NodeKind::Path);
    if (path.valid() && path_names_bound(tree, path, bound)) return true;
  }
  return false;
}

}  // namespace tamblet
