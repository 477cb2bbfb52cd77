#include "syntax/print.h"

namespace tamblet {

namespace {

// Generics: lifetimes first, then type/const parameters, each with the comma
// that followed it in the list.
void print_generics(Tree& tree, NodeId n, std::vector<uint32_t>& out) {
  struct Param {
    Child node;
    bool has_comma;
    uint32_t comma;
  };
  std::vector<Param> lifetimes, others;
  std::vector<Child> before, after;  // `<` and `>` (either may be absent)
  const std::vector<Child> kids = tree.node(n).children;
  bool seen_param = false;
  for (size_t i = 0; i < kids.size(); ++i) {
    const Child& c = kids[i];
    if (c.is_node()) {
      seen_param = true;
      Param p{c, false, 0};
      if (i + 1 < kids.size() && tree.child_is(kids[i + 1], ",")) {
        p.has_comma = true;
        p.comma = kids[i + 1].index;
        ++i;
      }
      (tree.kind(c.as_node()) == NodeKind::LifetimeParam ? lifetimes : others).push_back(p);
    } else if (!seen_param && tree.child_is(c, "<")) {
      before.push_back(c);
    } else {
      after.push_back(c);
    }
  }
  for (const Child& c : before) print_child(tree, c, out);
  bool trailing_or_empty = true;
  for (const Param& p : lifetimes) {
    print_child(tree, p.node, out);
    if (p.has_comma) out.push_back(p.comma);
    trailing_or_empty = p.has_comma;
  }
  for (const Param& p : others) {
    if (!trailing_or_empty) {
      out.push_back(tree.new_punct(',', Spacing::Alone, SpanId::call_site()));
      trailing_or_empty = true;
    }
    print_child(tree, p.node, out);
    if (p.has_comma) out.push_back(p.comma);
    trailing_or_empty = p.has_comma;
  }
  for (const Child& c : after) print_child(tree, c, out);
}

}  // namespace

void print_child(Tree& tree, const Child& c, std::vector<uint32_t>& out) {
  switch (c.tag) {
    case Child::Tag::Token:
      out.push_back(c.index);
      break;
    case Child::Tag::Tree: {
      uint32_t end = tree.tree_end(c.index);
      for (uint32_t i = c.index; i < end; ++i) out.push_back(i);
      break;
    }
    case Child::Tag::Node:
      print_node(tree, c.as_node(), out);
      break;
  }
}

void print_node(Tree& tree, NodeId n, std::vector<uint32_t>& out) {
  if (tree.kind(n) == NodeKind::Generics) {
    print_generics(tree, n, out);
    return;
  }
  // Index-based: printing a child may add tokens (never nodes) to the tree.
  for (size_t i = 0; i < tree.node(n).children.size(); ++i) {
    Child c = tree.node(n).children[i];
    print_child(tree, c, out);
  }
}

std::string render(const Tree& tree, const std::vector<uint32_t>& tokens) {
  std::string s;
  bool joint = false;
  for (uint32_t i : tokens) {
    const Token& t = tree.tok(i);
    if (!s.empty() && !joint) s += ' ';
    if (t.kind == TokKind::Open) {
      s += delim_open_text(t.delim);
    } else if (t.kind == TokKind::Close) {
      s += delim_close_text(t.delim);
    } else {
      if (t.kind == TokKind::Ident && t.raw) s += "r#";
      s += tree.text_of(i);
    }
    joint = t.kind == TokKind::Punct && t.spacing == Spacing::Joint;
  }
  return s;
}

std::string render_node(Tree& tree, NodeId n) {
  std::vector<uint32_t> toks;
  print_node(tree, n, toks);
  return render(tree, toks);
}

namespace {

void dump_into(const Tree& tree, NodeId n, int depth, std::string& s) {
  s.append(static_cast<size_t>(depth) * 2, ' ');
  s += node_kind_name(tree.kind(n));
  for (const Child& c : tree.node(n).children) {
    if (c.is_node()) continue;
    s += " `";
    const Token& t = tree.tok(c.index);
    if (t.kind == TokKind::Open) {
      s += delim_open_text(t.delim);
      if (c.is_tree()) s += "…" + std::string(delim_close_text(t.delim));
    } else if (t.kind == TokKind::Close) {
      s += delim_close_text(t.delim);
    } else {
      s += tree.text_of(c.index);
    }
    s += '`';
  }
  s += '\n';
  for (const Child& c : tree.node(n).children) {
    if (c.is_node() && depth < 200) dump_into(tree, c.as_node(), depth + 1, s);
  }
}

}  // namespace

std::string dump(const Tree& tree, NodeId n) {
  std::string s;
  dump_into(tree, n, 0, s);
  return s;
}

}  // namespace tamblet
