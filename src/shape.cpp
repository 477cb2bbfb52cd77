#include "src/shape.h"

#include "src/fragment.h"
#include "syntax/moves.h"
#include "syntax/pair.h"

namespace tamblet {

Shape::Shape(Build build) {
  Result<Kept> built = build(tree_);
  if (!built.ok()) {
    error_ = built.error().message;
    return;
  }
  kept_ = *built;
  // The spine: depth first over an explicit stack that holds the way from the
  // root to the node in hand (each with the next child to enter); a mark puts
  // that whole way on the spine. A shape's tree is small and ours.
  spine_at_.assign(tree_.nodes.size(), -1);
  auto on_spine = [&](NodeId n) {
    if (spine_at_[n.raw] >= 0) return;
    spine_at_[n.raw] = static_cast<int32_t>(spine_.size());
    spine_.push_back(n.raw);
  };
  on_spine(kept_.node);
  Vec<Pair<NodeId, size_t>> way;
  way.emplace_back(kept_.node, 0);
  while (!way.empty()) {
    auto& [n, next] = way.back();
    const Children& kids = tree_.node(n).children;
    if (next == 0) {
      for (NodeId m : kept_.marks) {
        if (m != n) continue;
        for (const auto& step : way) on_spine(step.first);
      }
    }
    while (next < kids.size() && !kids[next].is_node()) ++next;
    if (next == kids.size()) {
      way.pop_back();
      continue;
    }
    NodeId child = kids[next++].as_node();
    way.emplace_back(child, 0);
  }
}

Kept Shape::copy_tokens_and_nodes(Tree& tree, SpanId span, uint32_t text_base) const {
  const auto token_base = static_cast<uint32_t>(tree.tokens.size());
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
    tree.nodes.emplace_back(from.kind, from.children);
    Children& kids = tree.nodes[node_base + i].children;
    for (Child& c : kids) c.index += c.is_node() ? node_base : token_base;
  }
  tree.work += tree_.tokens.size() + tree_.nodes.size();
  Kept out = kept_;
  out.text = text_base;
  out.node.raw += node_base;
  for (NodeId& m : out.marks) {
    if (m.valid()) m.raw += node_base;
  }
  return out;
}

Result<Kept> Shape::copy_into(Tree& tree, SpanId span) const {
  if (!error_.empty()) return internal_error(error_);
  const auto text_base = static_cast<uint32_t>(tree.text.size());
  tree.text += tree_.text;
  return copy_tokens_and_nodes(tree, span, text_base);
}

Result<Kept> Shape::kept_in(Tree& tree, Memo& memo, SpanId span) const {
  Kept kept = memo.get(this);
  if (!kept.node.valid()) {
    ASSIGN_OR_RETURN(kept, copy_into(tree, span));
    memo.set(this, kept);
  }
  return kept;
}

Kept Shape::copy_at(Tree& tree, const Kept& kept, SpanId span) const {
  return copy_tokens_and_nodes(tree, span, kept.text);
}

Kept Shape::instance(Tree& tree, const Kept& kept) const {
  // The kept copy's nodes lie one after another as in tree_ (copy_into).
  const uint32_t base = kept.node.raw - kept_.node.raw;
  const auto first = static_cast<uint32_t>(tree.nodes.size());
  const auto shape_nodes = static_cast<uint32_t>(spine_at_.size());
  for (uint32_t at : spine_) {
    const Node& from = tree.nodes[base + at];
    tree.nodes.emplace_back(from.kind, from.children);
    Children& kids = tree.nodes[tree.nodes.size() - 1].children;
    for (Child& c : kids) {
      if (!c.is_node()) continue;
      const uint32_t in_shape = c.index - base;  // wraps past shape_nodes below the copy
      if (in_shape < shape_nodes && spine_at_[in_shape] >= 0) {
        c.index = first + static_cast<uint32_t>(spine_at_[in_shape]);
      }
    }
    tree.work += kids.size() + 1;
  }
  Kept out = kept;
  out.node.raw = first + static_cast<uint32_t>(spine_at_[kept_.node.raw]);
  for (size_t m = 0; m < Kept::kMaxMarks; ++m) {
    if (kept_.marks[m].valid()) out.marks[m].raw = first + static_cast<uint32_t>(spine_at_[kept_.marks[m].raw]);
  }
  return out;
}

}  // namespace tamblet
