/*
 * Answers questions about signatures, arguments, receivers, attributes and paths by scanning a
 * node's children, without changing the tree or keeping state. Positions come back as child
 * indices with -1 for absence, and parts as node ids that are invalid when absent. An index holds
 * only until the parent's child list changes, so look it up again after inserting or removing
 * children. The attribute test builds on the path test, which in turn relies on the segment's
 * name.
 */
#include "src/method_parts.h"

namespace tamblet {

// Matches by node identity, so an equal-looking node elsewhere in the tree is not found.
int child_index(const Tree& tree, NodeId parent, NodeId child) {
  const auto& kids = tree.node(parent).children;
  for (size_t i = 0; i < kids.size(); ++i) {
    if (kids[i].is_node() && kids[i].as_node() == child) return static_cast<int>(i);
  }
  return -1;
}

// Only direct children are examined; an Open token inside a child node does not count.
int sig_args_open(const Tree& tree, NodeId sig) {
  const auto& kids = tree.node(sig).children;
  for (size_t i = 0; i < kids.size(); ++i) {
    if (kids[i].is_token() && tree.tok(kids[i].index).kind == TokKind::Open) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::vector<NodeId> sig_args(const Tree& tree, NodeId sig) {
  std::vector<NodeId> out;
  for (const Child& c : tree.node(sig).children) {
    if (!c.is_node()) continue;
    NodeKind k = tree.kind(c.as_node());
    if (k == NodeKind::Receiver || k == NodeKind::FnArg) out.push_back(c.as_node());
  }
  return out;
}

bool sig_is_async(const Tree& tree, NodeId sig) {
  // Qualifiers come before `fn`.
  for (const Child& c : tree.node(sig).children) {
    // Stopping at `fn` keeps the search to the qualifiers: `const unsafe fn` gives false without
    // looking at the name or arguments.
    if (tree.child_is(c, "fn")) return false;
    if (tree.child_is(c, "async")) return true;
  }
  return false;
}

NodeId fn_arg_pat(const Tree& tree, NodeId arg) {
  const auto& kids = tree.node(arg).children;
  // The first node that is not an attribute decides. In `x: u8` it is followed by `:` and is the
  // pattern; a lone `u8` has no following child, so the loop never runs and the result is invalid.
  // Writing the bound as `i + 1` also avoids wrapping below zero on an empty list.
  for (size_t i = 0; i + 1 < kids.size(); ++i) {
    if (!kids[i].is_node() || tree.kind(kids[i].as_node()) == NodeKind::Attr) continue;
    return tree.child_is(kids[i + 1], ":") ? kids[i].as_node() : NodeId{};
  }
  return NodeId{};
}

NodeId fn_arg_type(const Tree& tree, NodeId arg) {
  const auto& kids = tree.node(arg).children;
  // Scans from the end because the type comes last, after any pattern. The test happens before the
  // decrement, so index 0 is still visited and the unsigned counter ends the loop without wrapping
  // into use.
  for (size_t i = kids.size(); i-- > 0;) {
    if (kids[i].is_node() && tree.kind(kids[i].as_node()) != NodeKind::Attr) {
      return kids[i].as_node();
    }
  }
  return NodeId{};
}

int receiver_amp(const Tree& tree, NodeId receiver) {
  return tree.find_token(receiver, "&");
}

int receiver_mut(const Tree& tree, NodeId receiver) {
  // The receiver's own tokens precede `self`; a `mut` of `self: &mut Self`
  // lives inside the type node, not here.
  const auto& kids = tree.node(receiver).children;
  // `&mut self` gives 1, while `&self` reaches `self` first and gives -1.
  for (size_t i = 0; i < kids.size(); ++i) {
    if (tree.child_is(kids[i], "self")) return -1;
    if (tree.child_is(kids[i], "mut")) return static_cast<int>(i);
  }
  return -1;
}

int receiver_self(const Tree& tree, NodeId receiver) {
  return tree.find_token(receiver, "self");
}

NodeId receiver_type(const Tree& tree, NodeId receiver) {
  const auto& kids = tree.node(receiver).children;
  int self = receiver_self(tree, receiver);
  // Must come before the cast below: -1 converted to size_t plus 1 wraps to 0, and the search
  // would start at the first child.
  if (self < 0) return NodeId{};
  // Starting after `self` skips the lifetime node of `&'a self`, which is not a type.
  for (size_t i = static_cast<size_t>(self) + 1; i < kids.size(); ++i) {
    if (kids[i].is_node()) return kids[i].as_node();
  }
  return NodeId{};
}

// Stops at the first child that is not an attribute, so the count is also the index of that child.
size_t leading_attr_count(const Tree& tree, NodeId n) {
  size_t count = 0;
  for (const Child& c : tree.node(n).children) {
    if (!c.is_node() || tree.kind(c.as_node()) != NodeKind::Attr) break;
    ++count;
  }
  return count;
}

bool is_inner_attr(const Tree& tree, NodeId attr) {
  const auto& kids = tree.node(attr).children;
  return kids.size() > 1 && tree.child_is(kids[1], "!");
}

bool is_cfg_attr(const Tree& tree, NodeId attr) {
  // `#` `[` Path tree* `]`: the path is the first node child.
  NodeId path = tree.find(attr, NodeKind::Path);
  if (!path.valid()) return false;
  // `#[unsafe(…)]` holds its path inside the `unsafe(…)` group: not a cfg.
  if (tree.find_token(attr, "unsafe") >= 0) return false;
  return path_is_ident(tree, path, "cfg");
}

// The `::` tokens are dropped, so `::a` and `a` give the same list; path_is_ident therefore checks
// the children itself.
std::vector<NodeId> path_segments(const Tree& tree, NodeId path) {
  std::vector<NodeId> out;
  for (const Child& c : tree.node(path).children) {
    if (c.is_node() && tree.kind(c.as_node()) == NodeKind::PathSegment) out.push_back(c.as_node());
  }
  return out;
}

std::string_view segment_name(const Tree& tree, NodeId segment) {
  const auto& kids = tree.node(segment).children;
  if (kids.empty() || !kids[0].is_token()) return {};
  const Token& t = tree.tok(kids[0].index);
  // A raw identifier yields no name, so `r#cfg` is not taken for `cfg`.
  if (t.kind != TokKind::Ident || t.raw) return {};
  return tree.text_of(kids[0].index);
}

bool path_is_ident(const Tree& tree, NodeId path, std::string_view name) {
  const auto& kids = tree.node(path).children;
  // Exactly one child: a segment without a leading `::`.
  if (kids.size() != 1 || !kids[0].is_node()) return false;
  NodeId seg = kids[0].as_node();
  if (tree.kind(seg) != NodeKind::PathSegment) return false;
  // No generic arguments: the segment is its identifier alone.
  return tree.node(seg).children.size() == 1 && segment_name(tree, seg) == name;
}

}  // namespace tamblet
