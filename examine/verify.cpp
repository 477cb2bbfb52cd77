// verify(): each node's children are matched against its kind's layout,
// compiled once into a small automaton and run over the child sequence by
// keeping the set of live states (linear in the children, whatever the
// layout), then the child nodes in turn, without recursion.
#include "examine/verify.h"
#include "syntax/vec.h"

#include "text/std_text.h"

#include <array>
#include <cctype>
#include <memory>
#include <optional>

namespace tamblet {

namespace {

// ---- layouts as automata ----------------------------------------------------

struct Atom {
  enum class Is : uint8_t { Text, Ident, Literal, Punct, Tree, Kind, Type, Expr, Pat, Item, Open, Close };
  Is is = Is::Text;
  // A view into the layout's own text, which must therefore outlive the compiled program.
  std::string_view text;          // Is::Text
  NodeKind kind = NodeKind::File;  // Is::Kind
  Delim delim = Delim::Paren;      // Is::Open, Is::Close
};

// One step of the automaton. A Match takes one child and goes on to the instruction after it;
// Split and Jump take no child. Targets are absolute indexes into the program, so code that is
// moved or copied must have them adjusted.
struct Inst {
  enum class Op : uint8_t { Match, Split, Jump, Accept };
  Op op = Op::Accept;
  Atom atom;  // Op::Match
  int x = 0;  // Split, Jump: target; Split also goes to y
  int y = 0;
};

Inst split_to(int x, int y) { return Inst{Inst::Op::Split, Atom{}, x, y}; }
Inst jump_to(int x) { return Inst{Inst::Op::Jump, Atom{}, x, 0}; }
Inst match(Atom a) { return Inst{Inst::Op::Match, a, 0, 0}; }

std::optional<NodeKind> kind_named(std::string_view name) {
  for (int k = 0; k < kNodeKindCount; ++k) {
    if (node_kind_name(static_cast<NodeKind>(k)) == name) return static_cast<NodeKind>(k);
  }
  return std::nullopt;
}

// Compiles a layout by recursive descent; the layouts are constants whose
// nesting is a few levels, and kMaxDepth bounds it all the same.
class Compiler {
 public:
  explicit Compiler(std::string_view text) : text_(text) {}

  Vec<Inst> program;
  // Holds the first failure only. Once it is set the parsing loops stop, and the program must not
  // be run.
  std::string error;

  // Anything left after the alternatives is an error: in `ident)` the sequence stops at the `)`
  // without taking it. An empty layout compiles to a Jump and the Accept, and so matches only a
  // node without children.
  bool run() {
    alternatives(0);
    skip_space();
    if (error.empty() && pos_ < text_.size()) fail("unexpected `" + std::string(1, text_[pos_]) + "`");
    emit(Inst{Inst::Op::Accept, Atom{}, 0, 0});
    return error.empty();
  }

 private:
  static constexpr int kMaxDepth = 16;

  void fail(std::string what) {
    if (error.empty()) error = what + " at " + std::to_string(pos_) + " in `" + std::string(text_) + "`";
  }
  int emit(Inst i) {
    program.push_back(i);
    return static_cast<int>(program.size() - 1);
  }
  int here() const { return static_cast<int>(program.size()); }
  void skip_space() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool at(char c) {
    skip_space();
    return pos_ < text_.size() && text_[pos_] == c;
  }
  bool at_sequence_end() { return pos_ >= text_.size() || at(')') || at('|'); }

  // a | b | …
  void alternatives(int depth) {
    if (depth > kMaxDepth) return fail("nested too deeply");
    Vec<int> jumps;
    while (error.empty()) {
      // Each alternative starts with a Split to its body and to the next alternative, patched once
      // those places are known. `ident | lit` as a whole layout gives 0 Split(1,3), 1 ident, 2
      // Jump 5, 3 Jump 4, 4 lit, 5 Accept.
      const int split = emit(split_to(0, 0));
      program[split].x = here();
      sequence(depth);
      if (!at('|')) {
        // The last alternative: the split is not needed after all.
        program[split].op = Inst::Op::Jump;
        break;
      }
      ++pos_;
      jumps.push_back(emit(jump_to(0)));
      program[split].y = here();
    }
    // The end is known only after the last alternative, so the jumps out of the earlier ones are
    // collected and patched together.
    for (int j : jumps) program[j].x = here();
  }

  void sequence(int depth) {
    while (error.empty() && !at_sequence_end()) repeated(depth);
  }

  // An element and its suffix: ? * + %, %+
  void repeated(int depth) {
    // The suffix applies to everything emitted from here on, so after a parenthesis it wraps the
    // whole group and not just its last element.
    const int start = here();
    element(depth);
    if (!error.empty()) return;
    if (at('?')) {
      ++pos_;
      optional_from(start);
    } else if (at('*')) {
      ++pos_;
      star_from(start);
    } else if (at('+')) {
      ++pos_;
      // The body must run once before the choice, so the Split goes behind it and nothing has to
      // move. With `ident` at 1 the Split lands at 2 and leads back to 1 or on to 3; here() is
      // read before emit adds the instruction.
      emit(split_to(start, here() + 1));
    } else if (at('%')) {
      ++pos_;
      // The separator must follow the `%` directly, as no spaces are skipped here.
      if (pos_ >= text_.size() || (text_[pos_] != ',' && text_[pos_] != '+')) return fail("expected `,` or `+`");
      const std::string_view sep = text_.substr(pos_++, 1);
      separated_from(start, sep);
    }
  }

  // Moves the code from `start` on by `by` instructions, fixing its targets.
  void shift_from(int start, int by) {
    // The inserted jumps are placeholders that the caller overwrites. Instructions before `start`
    // keep their targets on purpose: in `ident? lit?` the first Split exits to 3, and 3 is where
    // the second Split is then put, so skipping the identifier still leads to the choice about the
    // literal.
    program.insert(program.begin() + start, static_cast<size_t>(by), jump_to(0));
    for (int i = start + by; i < here(); ++i) {
      Inst& in = program[static_cast<size_t>(i)];
      if (in.op == Inst::Op::Split || in.op == Inst::Op::Jump) {
        // A target equal to `start` moves too, because it means the start of the body, as the
        // backward branch in `(ident+)?` does.
        if (in.x >= start) in.x += by;
        if (in.op == Inst::Op::Split && in.y >= start) in.y += by;
      }
    }
  }
  // [start, here) becomes optional: Split(body, end) before it.
  void optional_from(int start) {
    shift_from(start, 1);
    program[static_cast<size_t>(start)] = split_to(start + 1, here());
  }
  // [start, here) repeated any number of times.
  void star_from(int start) {
    shift_from(start, 1);
    // After the shift `start` is the slot of the Split, so each pass returns to the choice.
    // `ident*` at 1 becomes 1 Split(2,4), 2 ident, 3 Jump 1, and goes on at 4.
    emit(jump_to(start));
    program[static_cast<size_t>(start)] = split_to(start + 1, here());
  }
  // ( x ( sep x )* sep? )? with x the code in [start, here).
  void separated_from(int start, std::string_view sep) {
    // Taken before anything is added, since the program grows below and the second use of the
    // element needs exactly the original instructions.
    const Vec<Inst> body(program.begin() + start, program.end());
    auto copy_body = [&] {
      const int at = here();
      for (Inst in : body) {
        if (in.op == Inst::Op::Split || in.op == Inst::Op::Jump) {
          // Targets inside the element move by the distance between the original and the copy; a
          // branch to the end of the element then lands on the Jump that follows the copy.
          in.x += at - start;
          if (in.op == Inst::Op::Split) in.y += at - start;
        }
        program.push_back(in);
      }
    };
    Atom separator{Atom::Is::Text, sep};
    // Loop: after an element, either stop or take a separator, then stop or go on.
    const int loop = here();
    // `ident%,` at 1 ends up as 1 Split(2,8), 2 ident, 3 Split(4,8), 4 `,`, 5 Split(6,8), 6 ident,
    // 7 Jump 3. It takes nothing, `a`, `a,` and `a,b`, but neither a lone `,` nor `a,,`.
    const int more = emit(split_to(0, 0));
    program[static_cast<size_t>(more)].x = here();
    emit(match(separator));
    const int after_sep = emit(split_to(0, 0));
    program[static_cast<size_t>(after_sep)].x = here();
    const int again = here();
    copy_body();
    emit(jump_to(loop));
    program[static_cast<size_t>(after_sep)].x = again;
    program[static_cast<size_t>(after_sep)].y = here();
    program[static_cast<size_t>(more)].y = here();
    // Must come last: it moves the finished loop by one and corrects all the targets set above.
    optional_from(start);
  }

  void element(int depth) {
    skip_space();
    if (pos_ >= text_.size()) return fail("expected an element");
    const char c = text_[pos_];
    if (c == '(') {
      ++pos_;
      // Only parentheses add depth, so 16 nested groups compile and a 17th is refused.
      alternatives(depth + 1);
      if (!at(')')) return fail("expected `)`");
      ++pos_;
      return;
    }
    if (c == '`') {
      // There is no escape, so a token's text cannot contain a backtick, and an empty pair of
      // backticks is refused as well.
      const size_t end = text_.find('`', pos_ + 1);
      if (end == std::string_view::npos || end == pos_ + 1) return fail("unterminated token");
      emit(match(Atom{Atom::Is::Text, text_.substr(pos_ + 1, end - pos_ - 1)}));
      pos_ = end + 1;
      return;
    }
    if (c == '#') {
      if (pos_ + 1 >= text_.size()) return fail("expected a delimiter");
      // Names a single delimiter token, so a group takes two elements, such as `#(` and `#)`. The
      // pair `<` and `>` stands for Delim::None.
      const char d = text_[pos_ + 1];
      pos_ += 2;
      Atom a;
      switch (d) {
        case '(': a = Atom{Atom::Is::Open, {}, NodeKind::File, Delim::Paren}; break;
        case ')': a = Atom{Atom::Is::Close, {}, NodeKind::File, Delim::Paren}; break;
        case '[': a = Atom{Atom::Is::Open, {}, NodeKind::File, Delim::Bracket}; break;
        case ']': a = Atom{Atom::Is::Close, {}, NodeKind::File, Delim::Bracket}; break;
        case '{': a = Atom{Atom::Is::Open, {}, NodeKind::File, Delim::Brace}; break;
        case '}': a = Atom{Atom::Is::Close, {}, NodeKind::File, Delim::Brace}; break;
        case '<': a = Atom{Atom::Is::Open, {}, NodeKind::File, Delim::None}; break;
        case '>': a = Atom{Atom::Is::Close, {}, NodeKind::File, Delim::None}; break;
        default: return fail("unknown delimiter");
      }
      emit(match(a));
      return;
    }
    size_t end = pos_;
    while (end < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[end])) || text_[end] == '_')) ++end;
    if (end == pos_) return fail("unexpected `" + std::string(1, c) + "`");
    const std::string_view word = text_.substr(pos_, end - pos_);
    pos_ = end;
    Atom a;
    // The fixed words are tried before the kind names, so they win over a node kind of the same
    // name.
    if (word == "ident") a.is = Atom::Is::Ident;
    else if (word == "lit") a.is = Atom::Is::Literal;
    else if (word == "punct") a.is = Atom::Is::Punct;
    else if (word == "tree") a.is = Atom::Is::Tree;
    else if (word == "Type") a.is = Atom::Is::Type;
    else if (word == "Expr") a.is = Atom::Is::Expr;
    else if (word == "Pat") a.is = Atom::Is::Pat;
    else if (word == "Item") a.is = Atom::Is::Item;
    else if (std::optional<NodeKind> k = kind_named(word)) a = Atom{Atom::Is::Kind, {}, *k};
    else return fail("unknown name `" + std::string(word) + "`");
    emit(match(a));
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// ---- matching ---------------------------------------------------------------

bool atom_matches(const Tree& tree, const Atom& a, const Child& c) {
  // Decided first, whatever token the child starts with: this element takes raw trees and nothing
  // else.
  if (a.is == Atom::Is::Tree) return c.is_tree();
  if (c.is_node()) {
    const NodeKind k = tree.kind(c.as_node());
    switch (a.is) {
      case Atom::Is::Kind: return k == a.kind;
      case Atom::Is::Type: return is_type(k);
      case Atom::Is::Expr: return is_expr(k);
      case Atom::Is::Pat: return is_pat(k);
      // A Verbatim node is accepted wherever an item is expected, whatever is_item says of it.
      case Atom::Is::Item: return is_item(k) || k == NodeKind::Verbatim;
      default: return false;
    }
  }
  if (!c.is_token()) return false;
  const Token& t = tree.tok(c.index);
  switch (a.is) {
    case Atom::Is::Text: return tree.child_is(c, a.text);
    case Atom::Is::Ident: return t.kind == TokKind::Ident;
    case Atom::Is::Literal: return t.kind == TokKind::Literal;
    case Atom::Is::Punct: return t.kind == TokKind::Punct;
    case Atom::Is::Open: return t.kind == TokKind::Open && t.delim == a.delim;
    case Atom::Is::Close: return t.kind == TokKind::Close && t.delim == a.delim;
    default: return false;
  }
}

// The compiled layouts, indexed by kind. A layout that fails leaves its program empty, so the
// error has to be looked at before the program is run: matching reads instruction 0 at once.
struct Compiled {
  std::array<Vec<Inst>, kNodeKindCount> programs;
  std::array<std::string, kNodeKindCount> errors;
  Compiled() {
    for (int k = 0; k < kNodeKindCount; ++k) {
      Compiler c(layout_of(static_cast<NodeKind>(k)));
      if (c.run()) {
        programs[static_cast<size_t>(k)] = std::move(c.program);
      } else {
        errors[static_cast<size_t>(k)] = std::move(c.error);
      }
    }
  }
};

const Compiled& compiled() {
  // Built on the first call and kept for the rest of the process; the language makes this
  // initialization happen once even with several threads.
  static const Compiled all;
  return all;
}

// Adds state `pc` and every state reachable from it without a child.
void add_state(const Vec<Inst>& prog, int pc, Vec<int>& set, Vec<uint32_t>& seen,
               uint32_t generation) {
  Vec<int> pending{pc};
  while (!pending.empty()) {
    int s = pending.back();
    pending.pop_back();
    // A state stamped with the current generation is already in the set. This keeps the set free
    // of duplicates and ends cycles that take no child, such as the one `(ident?)*` compiles to.
    if (seen[static_cast<size_t>(s)] == generation) continue;
    seen[static_cast<size_t>(s)] = generation;
    const Inst& in = prog[static_cast<size_t>(s)];
    if (in.op == Inst::Op::Jump) {
      pending.push_back(in.x);
    } else if (in.op == Inst::Op::Split) {
      pending.push_back(in.y);
      pending.push_back(in.x);
    } else {
      // Only Match and Accept are stored; Split and Jump have been followed to wherever they lead.
      set.push_back(s);
    }
  }
}

// The index of the first child past which the layout cannot match (the
// child count when the children end too early), or -1 when all match.
long first_mismatch(const Tree& tree, const Vec<Inst>& prog, const Children& kids) {
  Vec<int> current, next;
  // Stamps start at 0 and generations at 1, so nothing counts as seen at first. Raising the
  // generation for each child saves clearing the whole vector.
  Vec<uint32_t> seen(prog.size(), 0);
  uint32_t generation = 1;
  add_state(prog, 0, current, seen, generation);
  for (size_t i = 0; i < kids.size(); ++i) {
    next.clear();
    ++generation;
    // All live states look at the same child, so alternatives advance side by side without
    // backtracking. A live Accept drops out here because a child is still left: `ident` on two
    // identifiers fails at child 1.
    for (int s : current) {
      const Inst& in = prog[static_cast<size_t>(s)];
      if (in.op == Inst::Op::Match && atom_matches(tree, in.atom, kids[i])) {
        add_state(prog, s + 1, next, seen, generation);
      }
    }
    if (next.empty()) return static_cast<long>(i);
    current.swap(next);
  }
  // With the children used up, one live Accept is enough. `ident lit` on a single identifier has
  // only the literal's Match left and returns 1, the child count.
  for (int s : current) {
    if (prog[static_cast<size_t>(s)].op == Inst::Op::Accept) return -1;
  }
  return static_cast<long>(kids.size());
}

// Follows the child's index without a bounds check, so check_children must have passed for these
// children.
std::string describe_child(const Tree& tree, const Child& c) {
  if (c.is_node()) return std::string(node_kind_name(tree.kind(c.as_node())));
  const Token& t = tree.tok(c.index);
  if (c.is_tree()) return t.kind == TokKind::Open ? "a raw group" : "raw `" + std::string(tree.text_of(c.index)) + "`";
  if (t.kind == TokKind::Open) return "`" + std::string(delim_open_text(t.delim)) + "` (open)";
  if (t.kind == TokKind::Close) return "`" + std::string(delim_close_text(t.delim)) + "` (close)";
  return "`" + std::string(tree.text_of(c.index)) + "`";
}

// References and delimiters of one node's children; "" when sound.
std::string check_children(const Tree& tree, const Children& kids) {
  // Token indexes of the Open children whose Close has not come yet, innermost last.
  Vec<uint32_t> open;
  for (size_t i = 0; i < kids.size(); ++i) {
    const Child& c = kids[i];
    const std::string at = " (child " + std::to_string(i) + ")";
    if (c.is_node()) {
      if (c.index >= tree.nodes.size()) return "a child node that does not exist" + at;
      continue;
    }
    if (c.index >= tree.tokens.size()) return "a token that does not exist" + at;
    const Token& t = tree.tok(c.index);
    if (c.is_tree()) {
      if (t.kind == TokKind::Close) return "a raw tree that starts with a closing delimiter" + at;
      // A raw group is one child that stands for all its tokens, so its end is found through
      // `match`, which must lie after the opening token. It never enters `open`.
      if (t.kind == TokKind::Open && (t.match >= tree.tokens.size() || t.match <= c.index)) {
        return "a raw group without its end" + at;
      }
      continue;
    }
    if (t.kind == TokKind::Open) open.push_back(c.index);
    if (t.kind == TokKind::Close) {
      // The link must hold both ways: if the innermost Open is token 3 and this Close is token 7,
      // token 3 must match 7 and token 7 must match 3.
      if (open.empty() || tree.tok(open.back()).match != c.index || t.match != open.back()) {
        return "a closing delimiter that does not close the group opened before it" + at;
      }
      open.pop_back();
    }
  }
  if (!open.empty()) return "an opening delimiter without its close";
  return {};
}

}  // namespace

std::string check_layout(std::string_view layout) {
  Compiler c(layout);
  c.run();
  return c.error;
}

std::string verify(const Tree& tree, NodeId root) {
  if (!root.valid() || root.raw >= tree.nodes.size()) return "the root is not a node of the tree";
  const Compiled& all = compiled();
  // Depth-first over the nodes: 0 not met, 1 on the current path, 2 checked.
  Vec<uint8_t> state(tree.nodes.size(), 0);
  struct Frame {
    NodeId node;
    // The next child to look at. 0 also means that the node itself has not been checked yet.
    size_t next;
  };
  Vec<Frame> path{{root, 0}};
  auto where = [&] {
    std::string chain;
    for (const Frame& f : path) {
      if (!chain.empty()) chain += " > ";
      chain += node_kind_name(tree.kind(f.node));
    }
    return chain;
  };
  state[root.raw] = 1;
  while (!path.empty()) {
    // This reference is good only until the push at the end of the loop, which may move the
    // frames; it is fetched anew on each turn.
    Frame& f = path.back();
    const Node& n = tree.node(f.node);
    // Runs once per node, because taking the first child raises `next`, even when that child is a
    // token. The order matters: the kind is range-checked before it serves as an index, and the
    // child references are checked before matching follows them.
    if (f.next == 0) {
      const auto k = static_cast<size_t>(n.kind);
      if (k >= static_cast<size_t>(kNodeKindCount)) return where() + ": a node of no kind";
      if (!all.errors[k].empty()) return where() + ": the layout does not compile: " + all.errors[k];
      if (std::string bad = check_children(tree, n.children); !bad.empty()) return where() + ": " + bad;
      long at = first_mismatch(tree, all.programs[k], n.children);
      if (at >= 0) {
        const auto i = static_cast<size_t>(at);
        return where() + ": the children do not follow `" + std::string(layout_of(n.kind)) + "` at child " +
               std::to_string(i) +
               (i < n.children.size() ? " (" + describe_child(tree, n.children[i]) + ")" : " (the end)");
      }
    }
    if (f.next >= n.children.size()) {
      // Set only after all descendants are done, so a 1 met below means a node still on the path,
      // and thus a cycle.
      state[f.node.raw] = 2;
      path.pop_back();
      continue;
    }
    // The child is copied and the position advanced before any push, so the walk resumes at the
    // following child when this frame is on top again.
    const Child c = n.children[f.next++];
    if (!c.is_node()) continue;
    const NodeId child = c.as_node();
    if (state[child.raw] == 1) return where() + ": a node that contains itself";
    if (state[child.raw] == 2) continue;  // shared, and checked already
    state[child.raw] = 1;
    path.push_back({child, 0});
  }
  return {};
}

}  // namespace tamblet
