/*
 * Turns a template's token run into a node, then finds nodes in the parsed result by kind or
 * placeholder name. The searches share one explicit-stack walk, which goes on until its callback
 * returns false.
 */
#include "src/fragment.h"

#include "syntax/views.h"

namespace tamblet {

namespace {

// Visits the nodes under root in source order (preorder), without recursion.
template <class F>
void each_node(const Tree& tree, NodeId root, F f) {
  Vec<NodeId> stack = Vec<NodeId>::of(root);
  while (!stack.empty()) {
    NodeId n = stack.back();
    stack.pop_back();
    if (!f(n)) return;
    const auto& kids = tree.node(n).children;
    // Pushed last to first, so children a, b, c come off the stack as a, b, c.
    for (size_t i = kids.size(); i-- > 0;) {
      if (kids[i].is_node()) stack.push_back(kids[i].as_node());
    }
  }
}

bool is_placeholder(const Tree& tree, NodeId n, NodeKind kind, Str name) {
  if (tree.kind(n) != kind) return false;
  const NodeView outer(tree, n);
  if (outer.size() != 1) return false;  // attributes or a qualified self
  NodeId path = outer.node_at(0, NodeKind::Path);
  return path.valid() && PathView(tree, path).is_ident(name);
}

}  // namespace

Result<NodeId> parse_fragment(Tree& tree, const Vec<uint32_t>& run, FragmentStep step) {
  RETURN_ERROR_UNLESS(!run.empty(), "an empty fragment");
  // Only the run's two ends reach the parser: tokens 7, 8, 9 become the range [7, 10), while 7, 9
  // would pull in token 8.
  for (size_t i = 1; i < run.size(); ++i) RETURN_ERROR_UNLESS(run[i] == run[0] + i, "a fragment that is not one run");
  Result<NodeId> r = parse_whole(tree, run.front(), run.back() + 1, SpanId::call_site(), step);
  if (!r.ok()) return internal_error(r.error().message);
  return r;
}

Vec<NodeId> placeholders(const Tree& tree, NodeId root, NodeKind kind, Str name) {
  Vec<NodeId> out;
  each_node(tree, root, [&](NodeId n) {
    if (is_placeholder(tree, n, kind, name)) out.push_back(n);
    return true;
  });
  return out;
}

NodeId last_placeholder(const Tree& tree, NodeId root, NodeKind kind, Str name) {
  // The walk only runs forward, so the last match is known once all are collected.
  Vec<NodeId> all = placeholders(tree, root, kind, name);
  return all.empty() ? NodeId{} : all.back();
}

NodeId first_of_kind(const Tree& tree, NodeId root, NodeKind kind) {
  NodeId found;
  each_node(tree, root, [&](NodeId n) {
    if (tree.kind(n) != kind) return true;
    // Parents are visited before their children, so an outer match wins over one nested in it.
    found = n;
    return false;
  });
  return found;
}

}  // namespace tamblet
