#include "syntax/print.h"

namespace tamblet {

namespace {

// Where printed token indices go: a local buffer, appended to the output
// when full and at the end (a push_back per token reloaded the vector each
// time in an unoptimised build).
class PrintBuffer {
 public:
  explicit PrintBuffer(Vec<uint32_t>& out) : out_(out) {}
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
  Vec<uint32_t>& out_;
  size_t used_ = 0;
  uint32_t buf_[kSize];
};

}  // namespace

void print_child(const Tree& tree, const Child& c, Vec<uint32_t>& out) {
  // Iterative: the child range in hand is held in locals, the ranges still to
  // finish on a stack (a range that is done is not pushed), so that trees of
  // any depth print without recursion and no child list is copied.
  struct Range {
    const Child* next;
    const Child* end;
  };
  Vec<Range> stack;
  stack.reserve(64);
  uint64_t printed = 0;  // children printed, added to the tree's work at the end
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
    const Children& kids = tree.node(cur.as_node()).children;
    next = kids.data();
    end = kids.data() + kids.size();
  }
  tree.work += printed;
}

void print_node(const Tree& tree, NodeId n, Vec<uint32_t>& out) {
  print_child(tree, Child::node(n), out);
}

void append_token_text(const Tree& tree, uint32_t i, String& out) {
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

String render(const Tree& tree, const Vec<uint32_t>& tokens) {
  String s;
  bool joint = false;
  for (uint32_t i : tokens) {
    const Token& t = tree.tok(i);
    if (!s.empty() && !joint) s += ' ';
    append_token_text(tree, i, s);
    joint = t.kind == TokKind::Punct && t.spacing == Spacing::Joint;
  }
  return s;
}

String render_node(const Tree& tree, NodeId n) {
  Vec<uint32_t> toks;
  print_node(tree, n, toks);
  return render(tree, toks);
}

}  // namespace tamblet
