// The rewritten signature's last token, moved to where the written one stands.

#include "src/signature_end.h"

namespace tamblet {

namespace {

// How deep the last token of a signature may lie below it: a where clause,
// a predicate, its bounds and a lifetime, or the boxed future's generic
// arguments, are a handful of levels.
constexpr size_t kMaxEndDepth = 16;

// Whether node n prints no token; a last child that is a token says no
// without a search (the usual case on the way down a signature's end).
bool prints_nothing(const Tree& tree, NodeId n) {
  const Children& kids = tree.node(n).children;
  if (!kids.empty() && !kids.back().is_node()) return false;
  return tree.last_token(n) == kNoOrigin;
}

// A shallow copy of node n: its own child list, the same children.
NodeId copy_node(Tree& tree, NodeId n) {
  const auto copy = static_cast<uint32_t>(tree.nodes.size());
  tree.nodes.emplace_back(tree.kind(n), tree.node(n).children);
  tree.work += tree.node(n).children.size() + 1;
  return NodeId{copy};
}

}  // namespace

// The compiler draws the span of a method (where a missing doc comment is
// reported, say) from the signature's first token to its last, and keeps it
// only when both stand in the method's own context; a last token of ours
// (the `'tamblet` of a predicate, the boxed future's `>`) is at the call
// site, and the compiler then falls back to the attribute. So that token
// becomes one at the written last token's span. Its resolution does not
// change for what it is: a lifetime or punctuation resolves alike at the
// call site and in the user's code. The nodes down to it may be shared with
// other methods (a kept `'tamblet`, a shape's return type), so each on the
// way is copied.
void end_signature_where_written(Tree& tree, NodeId sig, uint32_t written_end) {
  if (written_end == kNoOrigin) return;
  const SpanId end_span = tree.tok(written_end).span;
  NodeId parent = sig;
  for (size_t depth = 0; depth < kMaxEndDepth; ++depth) {
    Children& kids = tree.node(parent).children;
    size_t i = kids.size();
    while (i > 0 && kids[i - 1].is_node() && prints_nothing(tree, kids[i - 1].as_node())) --i;
    if (i == 0) return;
    Child& last = kids[i - 1];
    if (!last.is_node()) {
      // A delimiter stays: its copy would not be its partner's.
      const Token& t = tree.tok(last.index);
      if (!t.span.is_call_site() || t.kind == TokKind::Open || t.kind == TokKind::Close) return;
      const uint32_t token = tree.copy_token(last.index);
      tree.tokens[token].span = end_span;
      last = Child::token(token);
      return;
    }
    if (tree.kind(last.as_node()) == NodeKind::Lifetime) {
      // Both tokens of a lifetime carry its span.
      const NodeId lifetime = last.as_node();
      if (!tree.tok(tree.last_token(lifetime)).span.is_call_site()) return;
      const NodeId copy = copy_node(tree, lifetime);
      for (Child& c : tree.node(copy).children) {
        if (c.is_node()) continue;
        const uint32_t token = tree.copy_token(c.index);
        tree.tokens[token].span = end_span;
        c = Child::token(token);
      }
      tree.node(parent).children[i - 1] = Child::node(copy);
      return;
    }
    const NodeId copy = copy_node(tree, last.as_node());
    tree.node(parent).children[i - 1] = Child::node(copy);
    parent = copy;
  }
}

}  // namespace tamblet
