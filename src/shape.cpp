#include "src/shape.h"

#include "src/fragment.h"

namespace tamblet {

Shape::Shape(Build build) {
  Result<Tree::Kept> built = build(tree_);
  if (built.ok()) {
    kept_ = *built;
  } else {
    error_ = built.error().message;
  }
}

Result<Tree::Kept> Shape::copy_into(Tree& tree, SpanId span) const {
  if (!error_.empty()) return internal_error(error_);
  const auto token_base = static_cast<uint32_t>(tree.tokens.size());
  const auto text_base = static_cast<uint32_t>(tree.text.size());
  tree.text += tree_.text;
  tree.tokens.reserve(tree.tokens.size() + tree_.tokens.size());
  for (Token t : tree_.tokens) {
    t.text_off += text_base;
    t.span = span;
    if (t.kind == TokKind::Open || t.kind == TokKind::Close) {
      t.delim_span = span;
      t.match += token_base;
    }
    tree.tokens.push_back(t);
  }
  // The nodes one after another, so each keeps its place relative to the first.
  const auto node_base = static_cast<uint32_t>(tree.nodes.size());
  for (size_t i = 0; i < tree_.nodes.size(); ++i) {
    const Node& from = tree_.nodes[i];
    NodeId copy = tree.new_node(from.kind);
    Children& kids = tree.node(copy).children;
    kids.reserve(from.children.size());
    for (Child c : from.children) {
      c.index += c.is_node() ? node_base : token_base;
      kids.push_back(c);
    }
  }
  tree.work += tree_.tokens.size() + tree_.nodes.size();
  Tree::Kept out = kept_;
  out.node.raw += node_base;
  for (NodeId& m : out.marks) {
    if (m.valid()) m.raw += node_base;
  }
  return out;
}

}  // namespace tamblet
