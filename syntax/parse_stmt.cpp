// Blocks and statements: `let`, expression statements, statement macros,
// items inside blocks and empty `;`.
#include <string_view>

#include "syntax/parse_expr_internal.h"
#include "syntax/parser.h"

namespace tamblet {
namespace expr_grammar {

namespace {

// What a statement starts with, looking past its outer attributes.
enum class StmtStart { Let, Item, Other };

StmtStart classify_stmt(const Parser& p) {
  Parser look = p;
  while (look.peek_punct('#') && look.peek_group(Delim::Bracket, 1)) {
    look.bump_tree();
    look.bump_tree();
  }
  if (look.peek_keyword("let")) return StmtStart::Let;
  if (look.peek_item_start()) return StmtStart::Item;
  return StmtStart::Other;
}

bool peek_single(const Parser& p, char c, char not_next) {
  if (!p.peek_punct(c)) return false;
  const Token* t = p.peek_tok();
  return !(t->spacing == Spacing::Joint && p.peek_punct(not_next, 1));
}

// Attr* `let` Pat ( `:` Type )?, and the `=` when an initializer follows.
Result<NodeId> parse_local_head(Parser& p) {
  Tree& t = p.tree();
  NodeId n = t.new_node(NodeKind::StmtLocal);
  STATUS_OR_RETURN(p.parse_outer_attrs(n));
  STATUS_OR_RETURN(p.expect_keyword(n, "let"));
  NODE_OR_RETURN(NodeId pat, p.parse_pat());
  push_node(t, n, pat);
  if (peek_single(p, ':', ':')) {
    p.bump_into(n);
    NODE_OR_RETURN(NodeId ty, p.parse_type());
    push_node(t, n, ty);
  }
  if (peek_single(p, '=', '=')) p.bump_into(n);
  return n;
}

// Attr* `let` Pat ( `:` Type )? ( `=` Expr ( `else` Block )? )? `;`
Result<NodeId> parse_local(Parser& p) {
  Tree& t = p.tree();
  NODE_OR_RETURN(NodeId n, parse_local_head(p));
  if (t.child_is(t.node(n).children.back(), "=")) {
    NODE_OR_RETURN(NodeId init, parse_expr_in(p, ExprCtx{}));
    push_node(t, n, init);
    if (p.peek_keyword("else")) {
      p.bump_into(n);
      NODE_OR_RETURN(NodeId diverge, p.parse_block());
      push_node(t, n, diverge);
    }
  }
  if (!p.peek_punct(';')) return fail(p, "expected `;`");
  p.bump_into(n);
  return n;
}

// Wraps the expression of an expression statement: a macro invocation
// standing as a statement (`m! { … }` not followed by `.` or `?`, or `m!(…)`
// followed by `;` or the end of the block) becomes a StmtMacro, anything
// else a StmtExpr, which needs `;` unless it is block-like or the tail.
Result<NodeId> finish_expr_stmt(Parser& p, NodeId e) {
  Tree& t = p.tree();
  if (t.kind(e) == NodeKind::ExprMacro && (is_block_like(t, e) || p.peek_punct(';') || p.at_end())) {
    t.node(e).kind = NodeKind::StmtMacro;
    if (p.peek_punct(';')) p.bump_into(e);
    return e;
  }
  NodeId s = t.new_node(NodeKind::StmtExpr);
  push_node(t, s, e);
  if (p.peek_punct(';')) {
    p.bump_into(s);
  } else if (!p.at_end() && !is_block_like(t, e)) {
    return fail(p, "expected `;`");
  }
  return s;
}

Result<NodeId> parse_expr_stmt(Parser& p) {
  ExprCtx ctx;
  ctx.stmt = true;
  NODE_OR_RETURN(NodeId e, parse_expr_in(p, ctx));
  return finish_expr_stmt(p, e);
}

// One statement, appended to block; returns block.
Result<NodeId> parse_stmt_into(Parser& p, NodeId block) {
  if (p.peek_punct(';')) {
    p.bump_into(block);
    return block;
  }
  NodeId stmt;
  switch (classify_stmt(p)) {
    case StmtStart::Let: {
      NODE_OR_RETURN(stmt, parse_local(p));
      break;
    }
    case StmtStart::Item: {
      NODE_OR_RETURN(stmt, p.parse_item());
      break;
    }
    case StmtStart::Other: {
      NODE_OR_RETURN(stmt, parse_expr_stmt(p));
      break;
    }
  }
  push_node(p.tree(), block, stmt);
  return block;
}

}  // namespace

}  // namespace expr_grammar

Result<NodeId> Parser::parse_block() {
  using namespace expr_grammar;
  DepthGuard guard(*this);
  if (!guard.ok()) return too_deep(*this);
  NodeId block = tree().new_node(NodeKind::Block);
  GROUP_OR_RETURN(Parser inner, open_group(block, Delim::Brace));
  STATUS_OR_RETURN(inner.parse_inner_attrs(block));
  while (!inner.at_end()) {
    NODE_OR_RETURN(block, parse_stmt_into(inner, block));
  }
  close_group(block, inner);
  return block;
}

}  // namespace tamblet
