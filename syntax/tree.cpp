#include "syntax/tree.h"

#include "syntax/pair.h"

namespace tamblet {

Str delim_open_text(Delim d) {
  switch (d) {
    case Delim::Paren: return "(";
    case Delim::Brace: return "{";
    case Delim::Bracket: return "[";
    case Delim::None: return "";
  }
  return "";
}

Str delim_close_text(Delim d) {
  switch (d) {
    case Delim::Paren: return ")";
    case Delim::Brace: return "}";
    case Delim::Bracket: return "]";
    case Delim::None: return "";
  }
  return "";
}

Str node_kind_name(NodeKind k) {
  static constexpr Str kNames[] = {
#define NODE(Name, Nesting, Layout, Accessors) #Name,
#include "syntax/nodes.def"
#undef NODE
  };
  auto i = static_cast<size_t>(k);
  return i < sizeof(kNames) / sizeof(kNames[0]) ? kNames[i] : "?";
}

namespace {

enum class Family : uint8_t { None, Type, Expr, Pat, Item };

// The family of every kind, from its declaration in nodes.def.
constexpr Family kFamilies[] = {
#define NODE(Name, Nesting, Layout, Accessors) Family::None,
#define TYPE_NODE(Name, Nesting, Layout, Accessors) Family::Type,
#define EXPR_NODE(Name, Nesting, Layout, Accessors) Family::Expr,
#define PAT_NODE(Name, Nesting, Layout, Accessors) Family::Pat,
#define ITEM_NODE(Name, Nesting, Layout, Accessors) Family::Item,
#include "syntax/nodes.def"
#undef NODE
};

Family family(NodeKind k) {
  auto i = static_cast<size_t>(k);
  return i < sizeof(kFamilies) / sizeof(kFamilies[0]) ? kFamilies[i] : Family::None;
}

}  // namespace

bool is_type(NodeKind k) { return family(k) == Family::Type; }
bool is_expr(NodeKind k) { return family(k) == Family::Expr; }
bool is_pat(NodeKind k) { return family(k) == Family::Pat; }
bool is_item(NodeKind k) { return family(k) == Family::Item; }

namespace {

uint32_t push_token(Tree& t, Token tok, Str text) {
  // Read before the append, so it marks where this token's text starts: with 10 bytes in the
  // buffer, a 3-byte name gets offset 10 and length 3.
  tok.text_off = static_cast<uint32_t>(t.text.size());
  tok.text_len = static_cast<uint32_t>(text.size());
  t.text.append(text);
  t.tokens.push_back(tok);
  return static_cast<uint32_t>(t.tokens.size() - 1);
}

}  // namespace

void NodeStore::add_chunk() { chunks_.push_back(Owned<Chunk>(make_uninitialised_on_heap<Chunk>())); }

Tree::~Tree() = default;

uint32_t Tree::new_ident(Str name, SpanId span, bool raw) {
  Token t;
  t.kind = TokKind::Ident;
  t.raw = raw;
  t.span = span;
  return push_token(*this, t, name);
}

uint32_t Tree::new_punct(char c, Spacing spacing, SpanId span) {
  Token t;
  t.kind = TokKind::Punct;
  t.spacing = spacing;
  t.span = span;
  return push_token(*this, t, Str(&c, 1));
}

uint32_t Tree::new_literal(Str lit, SpanId span) {
  Token t;
  t.kind = TokKind::Literal;
  t.span = span;
  return push_token(*this, t, lit);
}

// Builds the source form of the value, then stores it as any literal. A newline is written as a
// backslash and an n: the three bytes a, newline, quote become seven characters, outer quotes
// included.
uint32_t Tree::new_string_literal(Str value, SpanId span) {
  String lit = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') lit += '\\';
    if (c == '\n') {
      lit += "\\n";
      continue;
    }
    lit += c;
  }
  lit += '"';
  return new_literal(lit, span);
}

uint32_t Tree::new_open(Delim d, SpanId span) {
  Token t;
  t.kind = TokKind::Open;
  t.delim = d;
  t.span = span;
  t.delim_span = span;
  return push_token(*this, t, "");
}

uint32_t Tree::new_close(Delim d, SpanId span, uint32_t open) {
  Token t;
  t.kind = TokKind::Close;
  t.delim = d;
  t.span = span;
  t.delim_span = span;
  t.match = open;
  uint32_t i = push_token(*this, t, "");
  // Completes the link in both directions. Until this runs the Open's match is still 0, so
  // tree_end must not be asked about it.
  tokens[open].match = i;
  return i;
}

uint32_t Tree::copy_token(uint32_t i) {
  // Copied out first, because push_back may move the array. The copy shares the original's text
  // bytes, and a copied delimiter still names the original's partner in `match`.
  Token t = tokens[i];
  tokens.push_back(t);
  return static_cast<uint32_t>(tokens.size() - 1);
}

NodeId Tree::new_node(NodeKind k) {
  nodes.emplace_back(k);
  // Room for a few children at once: most nodes get that many, one by one,
  // and each growth of an arena vector leaves its old storage behind.
  nodes[nodes.size() - 1].children.reserve(4);
  return NodeId{static_cast<uint32_t>(nodes.size() - 1)};
}

NodeId Tree::clone(NodeId n, NodeId* marks, size_t count) {
  // Breadth first over the copies themselves, which are made one after
  // another at the end of the store: no recursion on deep trees and no work
  // list. Node references stay valid while nodes are added.
  auto copy_of = [&](NodeId original) {
    const Node& from = node(original);
    // The new node starts with the original's child list, so its node children still point at the
    // originals until the loop below reaches it.
    nodes.emplace_back(from.kind, from.children);
    NodeId copy{static_cast<uint32_t>(nodes.size() - 1)};
    for (size_t m = 0; m < count; ++m) {
      if (marks[m] == original) marks[m] = copy;
    }
    return copy;
  };
  const NodeId root = copy_of(n);
  // The size is read again on each pass because the body adds nodes. Cloning node 3 with child
  // nodes 5 and 7 in a store of 10 makes copy 10; visiting it adds 11 and 12, which are visited in
  // turn.
  for (uint32_t cur = root.raw; cur < nodes.size(); ++cur) {
    Children& kids = nodes[cur].children;
    work += kids.size() + 1;
    for (Child& c : kids) {
      if (c.is_node()) c = Child::node(copy_of(c.as_node()));
    }
  }
  return root;
}

SpanId Tree::resolved_at(SpanId location, SpanId resolution) {
  const uint64_t hash = mix_hash((uint64_t{location.raw} << 32) | resolution.raw);
  const uint32_t found = derivation_index_.find(hash, [&](uint32_t d) {
    return derivations[d].location == location && derivations[d].resolution == resolution;
  });
  if (found != kNoIndex) return SpanId::derived(found);
  if (derivations.size() >= SpanId::kMaxDerived) return location;
  auto index = static_cast<uint32_t>(derivations.size());
  derivations.push_back(SpanDerivation{location, resolution});
  derivation_index_.insert(hash, index);
  return SpanId::derived(index);
}

NodeId Tree::find(NodeId parent, NodeKind k) const {
  for (const Child& c : node(parent).children) {
    ++work;
    if (c.is_node() && kind(c.as_node()) == k) return c.as_node();
  }
  return NodeId{};
}

int Tree::find_token(NodeId parent, Str t) const {
  const auto& kids = node(parent).children;
  for (size_t i = 0; i < kids.size(); ++i) {
    ++work;
    if (child_is(kids[i], t)) return static_cast<int>(i);
  }
  return -1;
}

bool Tree::child_is(const Child& c, Str t) const {
  if (!c.is_token()) return false;
  const Token& tk = tokens[c.index];
  if (tk.kind == TokKind::Open || tk.kind == TokKind::Close) return false;
  if (tk.kind == TokKind::Ident && tk.raw) return false;
  // The length first: most tokens asked about differ from `t` by it.
  if (tk.text_len != t.size() || tk.text_off > text.size() || t.size() > text.size() - tk.text_off) {
    return false;
  }
  const char* p = text.data() + tk.text_off;
  for (size_t k = 0; k < t.size(); ++k) {
    if (p[k] != t[k]) return false;
  }
  return true;
}

namespace {

// The nodes on the way down to a first or last token, each with the child
// to look at next. The way is a few levels deep nearly always, so it stays
// in a small array here; only a deeper one moves on to the heap (these
// searches run for many generated nodes of every method, and a heap
// allocation each costs more than the search).
class Descent {
 public:
  using Step = Pair<NodeId, size_t>;
  bool empty() const { return size_ == 0; }
  void push(NodeId n, size_t i) {
    if (size_ < kInline) {
      local_[size_] = Step{n, i};
    } else {
      deeper_.push_back(Step{n, i});
    }
    ++size_;
  }
  Step& back() { return size_ <= kInline ? local_[size_ - 1] : deeper_.back(); }
  void pop() {
    if (size_ > kInline) deeper_.pop_back();
    --size_;
  }

 private:
  static constexpr size_t kInline = 24;
  Step local_[kInline];
  Vec<Step> deeper_;
  size_t size_ = 0;
};

}  // namespace

uint32_t Tree::first_token(NodeId n) const {
  // Descend through first children; a node without children prints nothing
  // itself, so move on to its next sibling's subtree.
  Descent stack;
  stack.push(n, 0);
  while (!stack.empty()) {
    ++work;
    auto& [cur, i] = stack.back();
    const auto& kids = node(cur).children;
    if (i >= kids.size()) {
      stack.pop();
      continue;
    }
    Child c = kids[i++];
    if (!c.is_node()) return c.index;
    stack.push(c.as_node(), 0);
  }
  return kNoOrigin;
}

uint32_t Tree::last_token(NodeId n) const {
  Descent stack;
  stack.push(n, node(n).children.size());
  while (!stack.empty()) {
    ++work;
    auto& [cur, i] = stack.back();
    if (i == 0) {
      stack.pop();
      continue;
    }
    Child c = node(cur).children[--i];
    if (c.is_tree()) {
      return tokens[c.index].kind == TokKind::Open ? tokens[c.index].match : c.index;
    }
    if (c.is_token()) return c.index;
    stack.push(c.as_node(), node(c.as_node()).children.size());
  }
  return kNoOrigin;
}

}  // namespace tamblet
