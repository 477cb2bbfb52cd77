// The syntax tree: an arena of tokens and nodes for one invocation.
//
// A node is a kind tag (syntax/nodes.def) and an ordered list of children; each
// child is a single token, a whole raw token tree, or another node. Children are
// kept in source order, so printing an unchanged node gives back exactly the
// tokens it was parsed from, with their spans and spacing.
#pragma once
#include <stdint.h>

#include "syntax/arena.h"
#include "syntax/hash_index.h"
#include "syntax/heap.h"
#include "syntax/moves.h"
#include "syntax/no_index.h"
#include "syntax/owned.h"
#include "syntax/span.h"
#include "syntax/string.h"
#include "syntax/token.h"
#include "syntax/vec.h"

namespace tamblet {

enum class NodeKind : uint8_t {
#define NODE(Name, Nesting, Layout, Accessors) Name,
#include "syntax/nodes.def"
#undef NODE
};

inline constexpr int kNodeKindCount = 0
#define NODE(Name, Nesting, Layout, Accessors) +1
#include "syntax/nodes.def"
#undef NODE
    ;

Str node_kind_name(NodeKind k);

// Families of node kinds (what the layouts in nodes.def call Type, Expr, Pat,
// Item), as nodes.def declares them.
bool is_type(NodeKind k);
bool is_expr(NodeKind k);
bool is_pat(NodeKind k);
bool is_item(NodeKind k);

struct NodeId {
  uint32_t raw = kNoIndex;
  bool valid() const { return raw != kNoIndex; }
  friend bool operator==(NodeId a, NodeId b) { return a.raw == b.raw; }
  friend bool operator!=(NodeId a, NodeId b) { return a.raw != b.raw; }
};

struct Child {
  enum class Tag : uint8_t {
    Token,  // one token (a Punct, Ident or Literal, or a delimiter of a parsed group)
    Tree,   // a raw token tree starting at `index`: one token, or Open…matching Close
    Node,   // a child node
  };
  Tag tag = Tag::Token;
  uint32_t index = 0;  // token index (Token, Tree) or node index (Node)

  static Child token(uint32_t i) { return Child{Tag::Token, i}; }
  static Child tree(uint32_t i) { return Child{Tag::Tree, i}; }
  static Child node(NodeId n) { return Child{Tag::Node, n.raw}; }
  bool is_token() const { return tag == Tag::Token; }
  bool is_tree() const { return tag == Tag::Tree; }
  bool is_node() const { return tag == Tag::Node; }
  NodeId as_node() const { return NodeId{index}; }
};

// A node's children live in its tree's arena (see Tree::arena_): a parse
// makes a small vector per node, and the general allocator made up a quarter
// of an expansion's instructions.
using Children = Vec<Child>;

struct Node {
  NodeKind kind;
  Children children;
};

// The nodes of a tree, in chunks of a fixed power-of-two size: a node never
// moves once made, and finding one is a shift and a mask (std::deque keeps
// a dozen nodes per block, which makes every lookup a division). Every child list
// is made in the store's arena (a child list keeps its allocator through any
// assignment), which gives its memory back all at once: the nodes need no
// destruction one by one.
class NodeStore {
 public:
  explicit NodeStore(Arena* children) : children_(children) {}
  NodeStore(const NodeStore&) = delete;
  NodeStore& operator=(const NodeStore&) = delete;
  ~NodeStore() = default;

  size_t size() const { return size_; }
  Node& operator[](size_t i) { return *at(i); }
  const Node& operator[](size_t i) const { return *at(i); }
  // Makes the next node in place, without children or with a copy of `copy`.
  void emplace_back(NodeKind kind) { ::new (At{next_slot()}) Node{kind, Children(children_)}; }
  void emplace_back(NodeKind kind, const Children& copy) {
    ::new (At{next_slot()}) Node{kind, Children(copy, children_)};
  }

 private:
  static constexpr size_t kShift = 8;
  static constexpr size_t kChunk = size_t{1} << kShift;
  static constexpr size_t kMask = kChunk - 1;
  // Raw storage for one node; push_back makes the node in place.
  struct Slot {
    alignas(Node) unsigned char bytes[sizeof(Node)];
  };
  struct Chunk {
    Slot slots[kChunk];
  };
  Node* at(size_t i) const {
    return __builtin_launder(reinterpret_cast<Node*>(chunks_[i >> kShift]->slots[i & kMask].bytes));
  }
  // Storage for one more node, counted as made.
  void* next_slot() {
    if ((size_ & kMask) == 0) add_chunk();
    void* slot = chunks_[size_ >> kShift]->slots[size_ & kMask].bytes;
    ++size_;
    return slot;
  }
  // A chunk left uninitialised: its slots are raw storage until a node is
  // made in them. Out of line (tree.cpp), as the rare path.
  void add_chunk();
  Arena* children_;
  Vec<Owned<Chunk>> chunks_;
  size_t size_ = 0;
};

// Owns every token and node of one invocation. Node references stay valid while
// nodes are added (NodeStore); hold token *indices*, not references, across additions.
class Tree {
 public:
  Tree() = default;
  // Out of line (tree.cpp): it frees every part of the tree, and every unit
  // that makes a tree would compile it again.
  ~Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // ---- tokens ----
  Vec<Token> tokens;
  String text;  // text of every token, addressed by Token::text_off/text_len

  const Token& tok(uint32_t i) const { return tokens[i]; }
  Str text_of(uint32_t i) const {
    const Token& t = tokens[i];
    return Str(text).substr(t.text_off, t.text_len);
  }
  // Index one past the token tree starting at i (i itself for a lone token).
  uint32_t tree_end(uint32_t i) const {
    return tokens[i].kind == TokKind::Open ? tokens[i].match + 1 : i + 1;
  }

  // New tokens, appended to the arena; they have no origin.
  uint32_t new_ident(Str name, SpanId span, bool raw = false);
  uint32_t new_punct(char c, Spacing spacing, SpanId span);
  uint32_t new_literal(Str text, SpanId span);
  // A string literal whose value is `value` (quotes and backslashes escaped).
  uint32_t new_string_literal(Str value, SpanId span);
  // An Open/Close pair with nothing between; returns the Open's index. Contents
  // are added by building children around the pair, not inside the arena.
  uint32_t new_open(Delim d, SpanId span);
  uint32_t new_close(Delim d, SpanId span, uint32_t open);
  // Copy of token i (same text, span, spacing, origin) at a new index.
  uint32_t copy_token(uint32_t i);

  // ---- nodes ----
  // Declared before `nodes`, so it outlives them: the memory of every node's
  // children, given back all at once with the tree.
 private:
  Arena arena_{size_t{1} << 16};

 public:
  NodeStore nodes{&arena_};

  Node& node(NodeId n) { return nodes[n.raw]; }
  const Node& node(NodeId n) const { return nodes[n.raw]; }
  NodeKind kind(NodeId n) const { return nodes[n.raw].kind; }
  NodeId new_node(NodeKind k);
  // Deep copy of a node and all its descendant nodes (tokens are shared by index,
  // which is safe because tokens are never modified in place). Each of the
  // `count` nodes in `marks` that lies under n is replaced by its copy.
  NodeId clone(NodeId n, NodeId* marks = nullptr, size_t count = 0);

  // ---- work ----
  // Elementary steps taken over this tree: tokens looked at or consumed by
  // parsers, nodes entered by walks, children printed, tokens and nodes
  // copied, template tokens instantiated, records loaded and encoded. The
  // linearity tests count these instead of timing; nothing else reads them.
  mutable uint64_t work = 0;

  // ---- spans ----
  // Derived spans made during this invocation; travel back to the host.
  Vec<SpanDerivation> derivations;
  // "Location of `location`, resolution of `resolution`". Asking twice for the
  // same pair gives the same handle, so equal derived spans compare equal.
  SpanId resolved_at(SpanId location, SpanId resolution);

  // ---- child helpers ----
  // The first child node of kind k, or an invalid id.
  NodeId find(NodeId parent, NodeKind k) const;
  // Index in parent's children of the first token child whose text is `text`
  // (a keyword or punctuation; delimiters and raw identifiers never match), or -1.
  int find_token(NodeId parent, Str text) const;
  // Whether child c is a token (not a raw tree) whose text is `text`.
  bool child_is(const Child& c, Str text) const;
  // Whether token i is the identifier `text` (a raw identifier never is).
  bool is_ident(uint32_t i, Str text) const {
    const Token& t = tokens[i];
    return t.kind == TokKind::Ident && !t.raw && text_of(i) == text;
  }
  // The first token of a node in print order, or kNoOrigin when it prints nothing.
  uint32_t first_token(NodeId n) const;
  uint32_t last_token(NodeId n) const;

 private:
  // The positions in `derivations` (which only resolved_at adds to), by
  // their (location, resolution) pair.
  HashIndex derivation_index_;
};

}  // namespace tamblet
