#include "src/fragment.h"

#include "src/method_parts.h"

namespace tamblet {

namespace {

// Visits the nodes under root in source order (preorder), without recursion.
template <class F>
void each_node(const Tree& tree, NodeId root, F f) {
  std::vector<NodeId> stack{root};
  while (!stack.empty()) {
    NodeId n = stack.back();
    stack.pop_back();
    if (!f(n)) return;
    const auto& kids = tree.node(n).children;
    for (size_t i = kids.size(); i-- > 0;) {
      if (kids[i].is_node()) stack.push_back(kids[i].as_node());
    }
  }
}

bool is_placeholder(const Tree& tree, NodeId n, NodeKind kind, std::string_view name) {
  if (tree.kind(n) != kind) return false;
  const auto& kids = tree.node(n).children;
  if (kids.size() != 1 || !kids[0].is_node()) return false;  // attributes or a qualified self
  NodeId path = kids[0].as_node();
  return tree.kind(path) == NodeKind::Path && path_is_ident(tree, path, name);
}

}  // namespace

std::vector<NodeId> placeholders(const Tree& tree, NodeId root, NodeKind kind, std::string_view name) {
  std::vector<NodeId> out;
  each_node(tree, root, [&](NodeId n) {
    if (is_placeholder(tree, n, kind, name)) out.push_back(n);
    return true;
  });
  return out;
}

NodeId last_placeholder(const Tree& tree, NodeId root, NodeKind kind, std::string_view name) {
  std::vector<NodeId> all = placeholders(tree, root, kind, name);
  return all.empty() ? NodeId{} : all.back();
}

NodeId first_of_kind(const Tree& tree, NodeId root, NodeKind kind) {
  NodeId found;
  each_node(tree, root, [&](NodeId n) {
    if (tree.kind(n) != kind) return true;
    found = n;
    return false;
  });
  return found;
}

NodeId one_word_path(Tree& tree, NodeKind kind, uint32_t name) {
  NodeId segment = tree.new_node(NodeKind::PathSegment);
  tree.node(segment).children.push_back(Child::token(name));
  NodeId path = tree.new_node(NodeKind::Path);
  tree.node(path).children.push_back(Child::node(segment));
  NodeId outer = tree.new_node(kind);
  tree.node(outer).children.push_back(Child::node(path));
  return outer;
}

}  // namespace tamblet
