#include "src/receiver.h"

#include "syntax/vec.h"
#include "syntax/views.h"

namespace tamblet {

namespace {

bool contains_ident(const Tree& tree, uint32_t begin, uint32_t end, Str text) {
  // Groups are flat, so one scan covers every depth.
  for (uint32_t i = begin; i < end; ++i) {
    if (tree.is_ident(i, text)) return true;
  }
  return false;
}

// Whether token i of a stream ending at `end` is a `self` that may be the
// receiver: a `self` directly followed by `::` starts a module path
// (`self::helper()`) and stays as written.
bool is_receiver_self(const Tree& tree, uint32_t i, uint32_t end) {
  if (!tree.is_ident(i, "self")) return false;
  if (i + 2 >= end) return true;
  const Token& a = tree.tok(i + 1);
  const Token& b = tree.tok(i + 2);
  auto is_colon = [&](const Token& t, uint32_t at) {
    return t.kind == TokKind::Punct && tree.text_of(at) == ":";
  };
  return !(is_colon(a, i + 1) && a.spacing == Spacing::Joint && is_colon(b, i + 2));
}

bool contains_receiver_self(const Tree& tree, uint32_t begin, uint32_t end) {
  for (uint32_t i = begin; i < end; ++i) {
    if (is_receiver_self(tree, i, end)) return true;
  }
  return false;
}

// Whether the first segment of the Path child of n is `Self`.
bool starts_with_self_type(const Tree& tree, NodeId n) {
  NodeId path = tree.find(n, NodeKind::Path);
  if (!path.valid()) return false;
  NodeId first = PathView(tree, path).first_segment();
  return first.valid() && PathSegmentView(tree, first).is("Self");
}

// The item macros whose tokens the renaming enters: `macro_rules!` (written
// as exactly that one identifier) and any `select!`, which some async
// libraries offer as a statement macro over the enclosing function's locals.
// The search for `Self` enters the same ones: what the renaming makes part of
// the future must count for the bounds on `Self`.
bool is_renamed_item_macro(const Tree& tree, NodeId call) {
  NodeId path = MacroCallView(tree, call).path();
  if (!path.valid()) return false;
  const PathView p(tree, path);
  if (p.is_ident("macro_rules")) return true;
  Vec<NodeId> segments = p.segments();
  return !segments.empty() && PathSegmentView(tree, segments.back()).is("select");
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
  if (!MacroCallView(tree_, n).stream(begin, end)) return;
  if (contains_fn(tree_, begin, end)) return;
  if (has_self_in_token_stream(tree_, begin, end)) found = true;
}

void HasSelf::nested_item(NodeId n) {
  if (tree_.kind(n) != NodeKind::MacroItem) return;
  NodeId call = tree_.find(n, NodeKind::MacroCall);
  if (call.valid() && is_renamed_item_macro(tree_, call)) visit_MacroCall(call);
}

// ---- HasMutPat ----

void HasMutPat::visit_PatIdent(NodeId n) {
  const uint32_t mut = PatIdentView(tree_, n).mut_token();
  if (mut == kNoOrigin) return walk_children(n);
  mut_token = tree_.new_ident("mut", tree_.tok(mut).span);
}

// ---- ReplaceSelf ----

void ReplaceSelf::visit_ident(NodeId parent, size_t i) {
  // The walker hands over the identifier by its place; read it there (this
  // runs for every identifier of a body).
  uint32_t ident = tree_.node(parent).children[i].index;
  if (prepend_underscore_to_self(tree_, ident)) {
    tree_.node(parent).children[i] = Child::token(ident);
  }
}

void ReplaceSelf::visit_Path(NodeId n) {
  const PathView path(tree_, n);
  if (NodeId only = path.single_segment(); only.valid() && PathSegmentView(tree_, only).ident() != kNoOrigin) {
    visit_ident(only, 0);
  }
  // Only the generic arguments of each segment; `self::x` keeps its `self`.
  for (size_t s = 0; s < path.size(); ++s) {
    const NodeId segment = path.node_at(s, NodeKind::PathSegment);
    if (!segment.valid()) continue;
    if (NodeId arguments = PathSegmentView(tree_, segment).arguments(); arguments.valid()) visit(arguments);
  }
}

void ReplaceSelf::visit_MacroCall(NodeId n) {
  const MacroCallView call(tree_, n);
  int i = call.group_at();
  if (i < 0) return;
  uint32_t begin = 0, end = 0;
  call.stream(begin, end);
  // Tokens that define a function may declare their own `self`.
  if (contains_fn(tree_, begin, end)) return;
  uint32_t group = call.group();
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
  if (SignatureView(tree, signature).has_receiver()) return true;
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

Optional<uint32_t> mut_pat(Tree& tree, NodeId pat) {
  HasMutPat visitor(tree);
  visitor.visit(pat);
  return visitor.mut_token;
}

SpanId receiver_name_span(Tree& tree, SpanId self_span) {
  return tree.resolved_at(self_span, SpanId::mixed_site());
}

bool prepend_underscore_to_self(Tree& tree, uint32_t& ident) {
  if (!tree.is_ident(ident, "self")) return false;
  ident = tree.new_ident("__self", receiver_name_span(tree, tree.tok(ident).span));
  return true;
}

bool visit_token_stream(Tree& tree, uint32_t& group) {
  if (tree.tok(group).kind != TokKind::Open) return false;
  const uint32_t close = tree.tok(group).match;
  // Nothing to rename: keep every token, index and span as it is.
  if (!contains_receiver_self(tree, group + 1, close)) return false;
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
  Vec<uint32_t> renamed_before;
  renamed_before.assign(end - begin + 1, 0);
  for (uint32_t k = begin; k < end; ++k) {
    renamed_before[k - begin + 1] = renamed_before[k - begin] + (is_receiver_self(tree, k, end) ? 1 : 0);
  }
  auto renames_in = [&](uint32_t from, uint32_t to) {
    return renamed_before[to - begin] - renamed_before[from - begin] != 0;
  };
  struct OpenGroup {
    uint32_t new_open;
    bool rebuilt;           // it stands in a stream that changed
    bool contents_changed;  // something inside it is renamed
  };
  Vec<OpenGroup> open_groups;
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
      if (is_receiver_self(tree, k, end) && prepend_underscore_to_self(tree, ident)) {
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
