#include "syntax/print.h"

namespace tamblet {

namespace {

// The children of a Generics node in print order: lifetimes first, then
// type/const parameters, each with the comma that followed it in the list,
// and a call-site comma between the two groups where one is missing.
std::vector<Child> generics_print_order(Tree& tree, NodeId n) {
  struct Param {
    Child node;
    bool has_comma;
    uint32_t comma;
  };
  std::vector<Param> lifetimes, others;
  std::vector<Child> before, after;  // `<` and `>` (either may be absent)
  const std::vector<Child> kids(tree.node(n).children.begin(), tree.node(n).children.end());
  tree.work += kids.size();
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
  std::vector<Child> order = before;
  bool trailing_or_empty = true;
  for (const Param& p : lifetimes) {
    order.push_back(p.node);
    if (p.has_comma) order.push_back(Child::token(p.comma));
    trailing_or_empty = p.has_comma;
  }
  for (const Param& p : others) {
    if (!trailing_or_empty) {
      order.push_back(Child::token(tree.new_punct(',', Spacing::Alone, SpanId::call_site())));
      trailing_or_empty = true;
    }
    order.push_back(p.node);
    if (p.has_comma) order.push_back(Child::token(p.comma));
    trailing_or_empty = p.has_comma;
  }
  order.insert(order.end(), after.begin(), after.end());
  return order;
}

void emit_leaf(const Tree& tree, const Child& c, std::vector<uint32_t>& out) {
  if (c.is_token()) {
    out.push_back(c.index);
    return;
  }
  uint32_t end = tree.tree_end(c.index);
  tree.work += end - c.index;
  for (uint32_t i = c.index; i < end; ++i) out.push_back(i);
}

}  // namespace

void print_child(Tree& tree, const Child& c, std::vector<uint32_t>& out) {
  // Iterative over a stack of child ranges still to print (a node's children,
  // or a Generics node's children in print order), so that trees of any
  // depth print without recursion and no child list is copied.
  struct Range {
    const Child* next;
    const Child* end;
  };
  std::vector<Range> stack{{&c, &c + 1}};
  std::vector<std::vector<Child>> orders;  // Generics lists in print order, kept while printed
  uint64_t printed = 0;                    // children printed, added to the tree's work at the end
  while (!stack.empty()) {
    Range& top = stack.back();
    if (top.next == top.end) {
      stack.pop_back();
      continue;
    }
    const Child cur = *top.next++;
    ++printed;
    if (cur.is_token()) {
      out.push_back(cur.index);
      continue;
    }
    if (cur.is_tree()) {
      emit_leaf(tree, cur, out);
      continue;
    }
    NodeId n = cur.as_node();
    if (tree.kind(n) == NodeKind::Generics) {
      orders.push_back(generics_print_order(tree, n));
      const std::vector<Child>& order = orders.back();
      stack.push_back({order.data(), order.data() + order.size()});
    } else {
      const Children& kids = tree.node(n).children;
      stack.push_back({kids.data(), kids.data() + kids.size()});
    }
  }
  tree.work += printed;
}

void print_node(Tree& tree, NodeId n, std::vector<uint32_t>& out) {
  print_child(tree, Child::node(n), out);
}

void append_token_text(const Tree& tree, uint32_t i, std::string& out) {
  const Token& t = tree.tok(i);
  if (t.kind == TokKind::Open) {
    out += delim_open_text(t.delim);
  } else if (t.kind == TokKind::Close) {
    out += delim_close_text(t.delim);
  } else {
    if (t.kind == TokKind::Ident && t.raw) out += "r#";
    out += tree.text_of(i);
  }
}

std::string render(const Tree& tree, const std::vector<uint32_t>& tokens) {
  std::string s;
  bool joint = false;
  for (uint32_t i : tokens) {
    const Token& t = tree.tok(i);
    if (!s.empty() && !joint) s += ' ';
    append_token_text(tree, i, s);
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
