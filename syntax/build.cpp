/*
 * Assembles small syntax nodes directly in a Tree, without parsing. Each builder allocates its
 * node first, then fills that node's child list in source order, and returns the new id; the two
 * become functions overwrite an existing node instead. Tokens are either indices supplied by the
 * caller or made here at one given span. Nothing here checks kinds or order, so callers must pass
 * pieces that fit.
 */
#include "syntax/build.h"

namespace tamblet::build {

namespace {

// `children` is read after new_node has run, so the pointer must remain valid while the tree gains
// a node.
NodeId node_of(Tree& tree, NodeKind kind, const Child* children, size_t count) {
  NodeId n = tree.new_node(kind);
  auto& kids = tree.node(n).children;
  for (size_t i = 0; i < count; ++i) kids.push_back(children[i]);
  return n;
}

template <size_t N>
NodeId node_of(Tree& tree, NodeKind kind, const Child (&children)[N]) {
  return node_of(tree, kind, children, N);
}

}  // namespace

NodeId lifetime(Tree& tree, Str name, SpanId span) {
  NodeId lt = tree.new_node(NodeKind::Lifetime);
  // Joint ties the apostrophe to the identifier after it, which is how a Rust token stream spells
  // a lifetime.
  uint32_t apostrophe = tree.new_punct('\'', Spacing::Joint, span);
  uint32_t ident = tree.new_ident(name, span);
  tree.node(lt).children.assign_items(Child::token(apostrophe), Child::token(ident));
  return lt;
}

NodeId one_word_path(Tree& tree, NodeKind kind, uint32_t name) {
  // Built from the inside out, because a parent can only list a child whose id already exists.
  NodeId segment = node_of(tree, NodeKind::PathSegment, {Child::token(name)});
  NodeId path = node_of(tree, NodeKind::Path, {Child::node(segment)});
  return node_of(tree, kind, {Child::node(path)});
}

NodeId bounds(Tree& tree, const Child* children, size_t count, const Children* then) {
  NodeId n = node_of(tree, NodeKind::Bounds, children, count);
  if (then != nullptr) {
    auto& kids = tree.node(n).children;
    // Entries are copied as they stand and no `+` is added at the seam: {A, +} joined with {B, +,
    // C} gives the five children of A + B + C.
    kids.insert(kids.end(), then->begin(), then->end());
  }
  return n;
}

NodeId predicate(Tree& tree, NodeId subject, uint32_t colon, NodeId bounds) {
  // Any subject that is not a Lifetime is taken for a type.
  const NodeKind kind = tree.kind(subject) == NodeKind::Lifetime ? NodeKind::PredLifetime : NodeKind::PredType;
  return node_of(tree, kind, {Child::node(subject), Child::token(colon), Child::node(bounds)});
}

NodeId lifetime_param(Tree& tree, NodeId lifetime) {
  return node_of(tree, NodeKind::LifetimeParam, {Child::node(lifetime)});
}

NodeId where_clause(Tree& tree, uint32_t where_keyword) {
  return node_of(tree, NodeKind::WhereClause, {Child::token(where_keyword)});
}

NodeId generics(Tree& tree, uint32_t open_angle, uint32_t close_angle) {
  return node_of(tree, NodeKind::Generics, {Child::token(open_angle), Child::token(close_angle)});
}

NodeId type_paren(Tree& tree, NodeId type, SpanId span) {
  NodeId paren = tree.new_node(NodeKind::TypeParen);
  uint32_t open = tree.new_open(Delim::Paren, span);
  // The closing token is given the index of the opening one, so the opening one has to be made
  // first.
  uint32_t close = tree.new_close(Delim::Paren, span, open);
  tree.node(paren).children.assign_items(Child::token(open), Child::node(type), Child::token(close));
  return paren;
}

NodeId pat_ident(Tree& tree, Optional<uint32_t> mut, uint32_t name) {
  NodeId pat = tree.new_node(NodeKind::PatIdent);
  // Without `mut` no placeholder is left, so the name is child 0, or child 1 after `mut`.
  if (mut) tree.node(pat).children.push_back(Child::token(*mut));
  tree.node(pat).children.push_back(Child::token(name));
  return pat;
}

NodeId let_stmt(Tree& tree, const Vec<NodeId>& attrs, NodeId pat, NodeId value, SpanId span) {
  NodeId stmt = tree.new_node(NodeKind::StmtLocal);
  auto& kids = tree.node(stmt).children;
  // Five for `let`, pattern, `=`, value and `;`: two attributes make 7 children, and `work` grows
  // by 7.
  kids.reserve(attrs.size() + 5);
  for (NodeId attr : attrs) kids.push_back(Child::node(attr));
  kids.push_back(Child::token(tree.new_ident("let", span)));
  kids.push_back(Child::node(pat));
  kids.push_back(Child::token(tree.new_punct('=', Spacing::Alone, span)));
  kids.push_back(Child::node(value));
  kids.push_back(Child::token(tree.new_punct(';', Spacing::Alone, span)));
  tree.work += kids.size();
  return stmt;
}

NodeId block(Tree& tree, uint32_t open, const Child* stmts, size_t count, uint32_t close) {
  NodeId n = tree.new_node(NodeKind::Block);
  auto& kids = tree.node(n).children;
  kids.reserve(count + 2);
  kids.push_back(Child::token(open));
  kids.insert(kids.end(), stmts, stmts + count);
  kids.push_back(Child::token(close));
  return n;
}

void become_type_infer(Tree& tree, NodeId n, uint32_t underscore) {
  Node& node = tree.node(n);
  node.kind = NodeKind::TypeInfer;
  node.children.assign_items(Child::token(underscore));
}

// `block` must be a different node from `n`, or the node would become its own child.
void become_expr_block(Tree& tree, NodeId n, NodeId block) {
  Node& node = tree.node(n);
  node.kind = NodeKind::ExprBlock;
  node.children.assign_items(Child::node(block));
}

}  // namespace tamblet::build
