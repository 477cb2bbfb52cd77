#include "src/receiver.h"

#include <vector>

namespace tamblet {

namespace {

bool is_ident(const Tree& tree, uint32_t i, std::string_view text) {
  const Token& t = tree.tok(i);
  return t.kind == TokKind::Ident && !t.raw && tree.text_of(i) == text;
}

bool contains_ident(const Tree& tree, uint32_t begin, uint32_t end, std::string_view text) {
  // Groups are flat, so one scan covers every depth.
  for (uint32_t i = begin; i < end; ++i) {
    if (is_ident(tree, i, text)) return true;
  }
  return false;
}

// Index in the MacroCall's children of its raw token tree, or -1.
int macro_tree_child(const Tree& tree, NodeId call) {
  const auto& kids = tree.node(call).children;
  for (size_t i = 0; i < kids.size(); ++i) {
    if (kids[i].is_tree()) return static_cast<int>(i);
  }
  return -1;
}

// The tokens a macro receives: the contents of its delimited group.
bool macro_stream(const Tree& tree, NodeId call, uint32_t& begin, uint32_t& end) {
  int i = macro_tree_child(tree, call);
  if (i < 0) return false;
  uint32_t start = tree.node(call).children[static_cast<size_t>(i)].index;
  if (tree.tok(start).kind == TokKind::Open) {
    begin = start + 1;
    end = tree.tok(start).match;
  } else {
    begin = start;
    end = start + 1;
  }
  return true;
}

std::vector<NodeId> segments_of(const Tree& tree, NodeId path) {
  std::vector<NodeId> segments;
  for (const Child& c : tree.node(path).children) {
    if (c.is_node() && tree.kind(c.as_node()) == NodeKind::PathSegment) {
      segments.push_back(c.as_node());
    }
  }
  return segments;
}

bool segment_is(const Tree& tree, NodeId segment, std::string_view text) {
  const auto& kids = tree.node(segment).children;
  return !kids.empty() && kids[0].is_token() && is_ident(tree, kids[0].index, text);
}

// Whether the first segment of the Path child of n is `Self`.
bool starts_with_self_type(const Tree& tree, NodeId n) {
  NodeId path = tree.find(n, NodeKind::Path);
  if (!path.valid()) return false;
  for (const Child& c : tree.node(path).children) {
    if (c.is_node() && tree.kind(c.as_node()) == NodeKind::PathSegment) {
      return segment_is(tree, c.as_node(), "Self");
    }
  }
  return false;
}

// The item macros whose tokens the renaming enters: `macro_rules!` (written
// as exactly that one identifier) and any `select!`, which some async
// libraries offer as a statement macro over the enclosing function's locals.
bool is_renamed_item_macro(const Tree& tree, NodeId call) {
  NodeId path = tree.find(call, NodeKind::Path);
  if (!path.valid()) return false;
  std::vector<NodeId> segments = segments_of(tree, path);
  if (segments.empty()) return false;
  const auto& kids = tree.node(path).children;
  bool plain_single = segments.size() == 1 && kids.size() == 1 &&
                      tree.node(segments[0]).children.size() == 1;
  if (plain_single && segment_is(tree, segments[0], "macro_rules")) return true;
  return segment_is(tree, segments.back(), "select");
}

}  // namespace

// ---- HasSelf ----

void HasSelf::visit_Receiver(NodeId) { found = true; }

void HasSelf::visit_TypePath(NodeId n) {
  if (starts_with_self_type(tree_, n)) found = true;
  walk_children(n);
}

void HasSelf::visit_ExprPath(NodeId n) {
  if (starts_with_self_type(tree_, n)) found = true;
  walk_children(n);
}

void HasSelf::visit_PatPath(NodeId n) {
  if (starts_with_self_type(tree_, n)) found = true;
  walk_children(n);
}

void HasSelf::visit_MacroCall(NodeId n) {
  uint32_t begin = 0, end = 0;
  if (!macro_stream(tree_, n, begin, end)) return;
  if (contains_fn(tree_, begin, end)) return;
  if (has_self_in_token_stream(tree_, begin, end)) found = true;
}

// ---- HasMutPat ----

void HasMutPat::visit_PatIdent(NodeId n) {
  int m = tree_.find_token(n, "mut");
  if (m < 0) return walk_children(n);
  SpanId span = tree_.tok(tree_.node(n).children[static_cast<size_t>(m)].index).span;
  mut_token = tree_.new_ident("mut", span);
}

// ---- ReplaceSelf ----

void ReplaceSelf::visit_ident(NodeId parent, size_t i) {
  uint32_t ident = tree_.node(parent).children[i].index;
  if (prepend_underscore_to_self(tree_, ident)) {
    tree_.node(parent).children[i] = Child::token(ident);
  }
}

void ReplaceSelf::visit_Path(NodeId n) {
  std::vector<NodeId> segments = segments_of(tree_, n);
  if (segments.size() == 1 && !tree_.node(segments[0]).children.empty() &&
      tree_.node(segments[0]).children[0].is_token()) {
    visit_ident(segments[0], 0);
  }
  // Only the generic arguments of each segment; `self::x` keeps its `self`.
  for (NodeId segment : segments) {
    for (size_t i = 0; i < tree_.node(segment).children.size(); ++i) {
      Child c = tree_.node(segment).children[i];
      if (c.is_node()) visit(c.as_node());
    }
  }
}

void ReplaceSelf::visit_MacroCall(NodeId n) {
  int i = macro_tree_child(tree_, n);
  if (i < 0) return;
  uint32_t begin = 0, end = 0;
  macro_stream(tree_, n, begin, end);
  // Tokens that define a function may declare their own `self`.
  if (contains_fn(tree_, begin, end)) return;
  uint32_t group = tree_.node(n).children[static_cast<size_t>(i)].index;
  if (visit_token_stream(tree_, group)) {
    tree_.node(n).children[static_cast<size_t>(i)] = Child::tree(group);
  }
}

void ReplaceSelf::nested_item(NodeId n) {
  if (tree_.kind(n) != NodeKind::MacroItem) return;
  NodeId call = tree_.find(n, NodeKind::MacroCall);
  if (call.valid() && is_renamed_item_macro(tree_, call)) visit_MacroCall(call);
}

// ---- free functions ----

bool has_self_in_sig(Tree& tree, NodeId signature) {
  // A receiver is a child of the signature itself: most methods have one,
  // and then the answer needs no walk.
  for (const Child& c : tree.node(signature).children) {
    if (c.is_node() && tree.kind(c.as_node()) == NodeKind::Receiver) return true;
  }
  HasSelf visitor(tree);
  visitor.visit(signature);
  return visitor.found;
}

bool has_self_in_block(Tree& tree, NodeId block) {
  HasSelf visitor(tree);
  visitor.visit(block);
  return visitor.found;
}

bool has_self_in_token_stream(const Tree& tree, uint32_t begin, uint32_t end) {
  return contains_ident(tree, begin, end, "Self");
}

bool contains_fn(const Tree& tree, uint32_t begin, uint32_t end) {
  return contains_ident(tree, begin, end, "fn");
}

std::optional<uint32_t> mut_pat(Tree& tree, NodeId pat) {
  HasMutPat visitor(tree);
  visitor.visit(pat);
  return visitor.mut_token;
}

bool prepend_underscore_to_self(Tree& tree, uint32_t& ident) {
  if (!is_ident(tree, ident, "self")) return false;
  ident = tree.new_ident("__self", tree.tok(ident).span);
  return true;
}

bool visit_token_stream(Tree& tree, uint32_t& group) {
  if (tree.tok(group).kind != TokKind::Open) return false;
  const uint32_t close = tree.tok(group).match;
  // Nothing to rename: keep every token, index and span as it is.
  if (!contains_ident(tree, group + 1, close, "self")) return false;
  // The macro's own delimiters keep their spans.
  uint32_t open = tree.copy_token(group);
  bool changed = false;
  visit_token_stream_impl(tree, group + 1, close, changed);
  uint32_t new_close = tree.copy_token(close);
  tree.tokens[open].match = new_close;
  tree.tokens[new_close].match = open;
  group = open;
  return changed;
}

void visit_token_stream_impl(Tree& tree, uint32_t begin, uint32_t end, bool& changed) {
  // renamed_before[k - begin]: the number of `self` identifiers in [begin, k),
  // so whether a group's contents change is known at its opening delimiter.
  std::vector<uint32_t> renamed_before(end - begin + 1, 0);
  for (uint32_t k = begin; k < end; ++k) {
    renamed_before[k - begin + 1] = renamed_before[k - begin] + (is_ident(tree, k, "self") ? 1 : 0);
  }
  auto renames_in = [&](uint32_t from, uint32_t to) {
    return renamed_before[to - begin] - renamed_before[from - begin] != 0;
  };
  struct OpenGroup {
    uint32_t new_open;
    bool rebuilt;           // it stands in a stream that changed
    bool contents_changed;  // something inside it is renamed
  };
  std::vector<OpenGroup> open_groups;
  const bool top_changed = renames_in(begin, end);
  // A rebuilt group's delimiters both carry the whole-group span.
  auto mark = [&](uint32_t tok, const OpenGroup& g) {
    if (g.rebuilt) tree.tokens[tok].delim_span = tree.tokens[tok].span;
  };
  for (uint32_t k = begin; k < end; ++k) {
    const TokKind kind = tree.tok(k).kind;
    if (kind == TokKind::Open && tree.tok(k).match < end) {
      OpenGroup g;
      g.new_open = tree.copy_token(k);
      g.rebuilt = open_groups.empty() ? top_changed : open_groups.back().contents_changed;
      g.contents_changed = renames_in(k + 1, tree.tok(k).match);
      mark(g.new_open, g);
      open_groups.push_back(g);
    } else if (kind == TokKind::Close && !open_groups.empty()) {
      OpenGroup g = open_groups.back();
      open_groups.pop_back();
      uint32_t new_close = tree.copy_token(k);
      mark(new_close, g);
      tree.tokens[g.new_open].match = new_close;
      tree.tokens[new_close].match = g.new_open;
    } else if (kind == TokKind::Ident) {
      uint32_t ident = k;
      if (prepend_underscore_to_self(tree, ident)) {
        changed = true;
      } else {
        tree.copy_token(k);
      }
    } else {
      tree.copy_token(k);
    }
  }
}

}  // namespace tamblet
