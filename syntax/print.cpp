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

// Whether a Generics node's children are already in print order (lifetime
// parameters before the others, the last lifetime followed by its comma when
// others follow, `<` only in front, anything else only at the end): then they
// print as they are, without building the order.
bool generics_in_print_order(const Tree& tree, NodeId n) {
  const Children& kids = tree.node(n).children;
  enum { kFront, kLifetimes, kOthers, kBack } phase = kFront;
  bool seen_param = false;
  bool comma_after_param = false;
  for (size_t i = 0; i < kids.size(); ++i) {
    const Child& c = kids[i];
    if (c.is_node()) {
      if (phase == kBack) return false;
      const bool lifetime = tree.kind(c.as_node()) == NodeKind::LifetimeParam;
      if (lifetime && phase == kOthers) return false;
      if (!lifetime && phase == kLifetimes && !comma_after_param) return false;
      phase = lifetime ? kLifetimes : kOthers;
      seen_param = true;
      comma_after_param = i + 1 < kids.size() && tree.child_is(kids[i + 1], ",");
      if (comma_after_param) ++i;
    } else if (!seen_param && tree.child_is(c, "<")) {
      if (phase == kBack) return false;
    } else {
      phase = kBack;
    }
  }
  return true;
}

// Where printed token indices go: a local buffer, appended to the output
// when full and at the end (a push_back per token reloaded the vector each
// time in an unoptimised build).
class PrintBuffer {
 public:
  explicit PrintBuffer(std::vector<uint32_t>& out) : out_(out) {}
  PrintBuffer(const PrintBuffer&) = delete;
  PrintBuffer& operator=(const PrintBuffer&) = delete;
  ~PrintBuffer() { flush(); }

  void token(uint32_t i) {
    if (used_ == kSize) flush();
    buf_[used_++] = i;
  }
  // The tokens [begin, end) of a raw tree.
  void run(uint32_t begin, uint32_t end) {
    for (uint32_t i = begin; i < end; ++i) token(i);
  }

 private:
  static constexpr size_t kSize = 256;
  void flush() {
    out_.insert(out_.end(), buf_, buf_ + used_);
    used_ = 0;
  }
  std::vector<uint32_t>& out_;
  size_t used_ = 0;
  uint32_t buf_[kSize];
};

}  // namespace

void print_child(Tree& tree, const Child& c, std::vector<uint32_t>& out) {
  // Iterative: the child range in hand is held in locals, the ranges still to
  // finish on a stack (a range that is done is not pushed), so that trees of
  // any depth print without recursion and no child list is copied.
  struct Range {
    const Child* next;
    const Child* end;
  };
  std::vector<Range> stack;
  stack.reserve(64);
  std::vector<std::vector<Child>> orders;  // Generics lists in print order, kept while printed
  uint64_t printed = 0;                    // children printed, added to the tree's work at the end
  PrintBuffer emit(out);
  const Child* next = &c;
  const Child* end = &c + 1;
  for (;;) {
    if (next == end) {
      if (stack.empty()) break;
      next = stack.back().next;
      end = stack.back().end;
      stack.pop_back();
      continue;
    }
    const Child cur = *next++;
    ++printed;
    if (cur.is_token()) {
      emit.token(cur.index);
      continue;
    }
    if (cur.is_tree()) {
      const uint32_t tree_end = tree.tree_end(cur.index);
      tree.work += tree_end - cur.index;
      emit.run(cur.index, tree_end);
      continue;
    }
    if (next != end) stack.push_back({next, end});
    NodeId n = cur.as_node();
    if (tree.kind(n) == NodeKind::Generics && !generics_in_print_order(tree, n)) {
      orders.push_back(generics_print_order(tree, n));
      const std::vector<Child>& order = orders.back();
      next = order.data();
      end = order.data() + order.size();
    } else {
      const Children& kids = tree.node(n).children;
      next = kids.data();
      end = kids.data() + kids.size();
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

}  // namespace tamblet
