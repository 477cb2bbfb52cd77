/*
 * Turns a syntax tree into indented text with an explicit stack, so deep nesting does not use up
 * the call stack. A popped node yields its whole line, with append_child_token adding the token
 * children, before its child nodes are taken up. An invalid root gives an empty string.
 */
#include "examine/dump.h"
#include "syntax/vec.h"

#include "text/std_text.h"

#include <cstddef>

namespace tamblet {

namespace {

void append_child_token(const Tree& tree, const Child& c, std::string& s) {
  const Token& t = tree.tok(c.index);
  s += " `";
  if (t.kind == TokKind::Open) {
    s += delim_open_text(t.delim);
    if (c.is_tree()) {
      s += "…";
      s += delim_close_text(t.delim);
    }
  } else if (t.kind == TokKind::Close) {
    s += delim_close_text(t.delim);
  } else {
    if (t.raw) s += "r#";
    s += tree.text_of(c.index);
  }
  s += '`';
}

}  // namespace

std::string dump_tree(const Tree& tree, NodeId root) {
  std::string s;
  if (!root.valid()) return s;
  // Nodes still to write, each with its depth; children are pushed in reverse
  // so that they come off the stack in source order.
  struct Pending {
    NodeId node;
    int depth;
  };
  Vec<Pending> stack{{root, 0}};
  while (!stack.empty()) {
    Pending p = stack.back();
    stack.pop_back();
    // Depth 64 gets 128 spaces and no number; depth 65 gets the same 128 spaces and then `[65] `.
    if (p.depth > kDumpIndentLimit) {
      s.append(static_cast<size_t>(kDumpIndentLimit) * 2, ' ');
      s += '[' + std::to_string(p.depth) + "] ";
    } else {
      s.append(static_cast<size_t>(p.depth) * 2, ' ');
    }
    s += node_kind_name(tree.kind(p.node));
    const Children& children = tree.node(p.node).children;
    for (const Child& c : children) {
      if (!c.is_node()) append_child_token(tree, c, s);
    }
    s += '\n';
    // The test comes before the decrement, so the unsigned index stops at 0 and a node without
    // children skips the loop.
    for (size_t i = children.size(); i-- > 0;) {
      if (children[i].is_node()) stack.push_back({children[i].as_node(), p.depth + 1});
    }
  }
  return s;
}

}  // namespace tamblet
