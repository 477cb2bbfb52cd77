// Blocks and statements: `let`, expression statements, statement macros,
// items inside blocks and empty `;`.

#include "syntax/parse_expr_internal.h"
#include "syntax/parser.h"
#include "syntax/str.h"

namespace tamblet {
namespace expr_grammar {

namespace {

// What a statement starts with, looking past its outer attributes.
enum class StmtStart { Let, Item, Fragment, Other };

StmtStart classify_stmt(const Parser& p) {
  Parser look = p;
  bool in_fragment = false;
  for (;;) {
    uint32_t start = look.pos();
    while (look.peek_punct('#') && look.peek_group(Delim::Bracket, 1)) {
      look.bump_tree();
      look.bump_tree();
    }
    if (look.peek_keyword("let")) return in_fragment ? StmtStart::Fragment : StmtStart::Let;
    if (look.peek_item_start()) return in_fragment ? StmtStart::Fragment : StmtStart::Item;
    // A `$s:stmt` or `$i:item` fragment of macro_rules! arrives as an invisible
    // group; one holding a `let` or an item is kept whole, as raw tokens (one
    // holding an expression is an ExprGroup).
    if (look.pos() != start || !look.peek_group(Delim::None)) return StmtStart::Other;
    look = look.peek_into_group();
    in_fragment = true;
  }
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
  TRY(p.parse_outer_attrs(n));
  TRY(p.expect_keyword(n, "let"));
  ASSIGN_OR_RETURN(NodeId pat, p.parse_pat());
  p.add_node(n, pat);
  if (peek_single(p, ':', ':')) {
    p.bump_into(n);
    ASSIGN_OR_RETURN(NodeId ty, p.parse_type());
    p.add_node(n, ty);
  }
  if (peek_single(p, '=', '=')) p.bump_into(n);
  return n;
}

// Attr* `let` Pat ( `:` Type )? ( `=` Expr ( `else` Block )? )? `;`
Result<NodeId> parse_local(Parser& p) {
  Tree& t = p.tree();
  ASSIGN_OR_RETURN(NodeId n, parse_local_head(p));
  if (t.child_is(t.node(n).children.back(), "=")) {
    ASSIGN_OR_RETURN(NodeId init, parse_expr_in(p, ExprCtx{}));
    p.add_node(n, init);
    if (p.peek_keyword("else")) {
      // `let x = if a { b } else { c } else { … }` would read two ways.
      uint32_t last = t.last_token(init);
      if (t.tok(last).kind == TokKind::Close && t.tok(last).delim == Delim::Brace) {
        return Result<NodeId>(Error::at(t.tok(last).delim_span,
                                        "right curly brace `}` before `else` in a `let...else` statement not allowed"));
      }
      p.bump_into(n);
      ASSIGN_OR_RETURN(n, p.parse_block_into(n));
    }
  }
  if (!p.peek_punct(';')) return fail(p, "expected `;`");
  p.bump_into(n);
  return n;
}

// Whether the statement at the cursor is a macro invocation standing alone:
// `m! { … }` not followed by `.` or `?`, or `m!(…)` / `m![…]` followed by `;`
// or the end of the block. Anything else with a macro is an expression.
bool at_stmt_macro(const Parser& p) {
  Parser look = p;
  while (look.peek_punct('#') && look.peek_group(Delim::Bracket, 1)) {
    look.bump_tree();
    look.bump_tree();
  }
  if (look.peek_puncts("::")) {
    look.bump();
    look.bump();
  }
  if (!look.peek_ident()) return false;
  look.bump();
  while (look.peek_puncts("::") && look.peek_ident(2)) {
    look.bump();
    look.bump();
    look.bump();
  }
  if (!look.peek_punct('!')) return false;
  look.bump();
  const Token* group = look.peek_tok();
  if (group == nullptr || group->kind != TokKind::Open || group->delim == Delim::None) return false;
  bool braces = group->delim == Delim::Brace;
  look.bump_tree();
  if (braces) return !look.peek_punct('.') && !look.peek_punct('?');
  return look.at_end() || look.peek_punct(';');
}

// Attr* MacroCall `;`?
Result<NodeId> parse_stmt_macro(Parser& p) {
  Tree& t = p.tree();
  NodeId n = t.new_node(NodeKind::StmtMacro);
  TRY(p.parse_outer_attrs(n));
  ASSIGN_OR_RETURN(NodeId path, p.parse_path(Parser::PathStyle::Mod));
  ASSIGN_OR_RETURN(NodeId call, p.parse_macro_call(path));
  p.add_node(n, call);
  if (p.peek_punct(';')) p.bump_into(n);
  return n;
}

// An expression statement: it needs `;` unless it is block-like or the tail.
Result<NodeId> parse_expr_stmt(Parser& p) {
  Tree& t = p.tree();
  ExprCtx ctx;
  ctx.stmt = true;
  ASSIGN_OR_RETURN(NodeId e, parse_expr_in(p, ctx));
  NodeId s = t.new_node(NodeKind::StmtExpr);
  p.add_node(s, e);
  if (p.peek_punct(';')) {
    p.bump_into(s);
  } else if (!p.at_end() && !is_block_like(t, e)) {
    return fail(p, "expected `;`");
  }
  return s;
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
      ASSIGN_OR_RETURN(stmt, parse_local(p));
      break;
    }
    case StmtStart::Item: {
      ASSIGN_OR_RETURN(stmt, p.parse_item());
      break;
    }
    case StmtStart::Fragment:
      stmt = p.tree().new_node(NodeKind::Verbatim);
      p.bump_tree_into(stmt);
      break;
    case StmtStart::Other: {
      if (at_stmt_macro(p)) {
        ASSIGN_OR_RETURN(stmt, parse_stmt_macro(p));
      } else {
        ASSIGN_OR_RETURN(stmt, parse_expr_stmt(p));
      }
      break;
    }
  }
  p.add_node(block, stmt);
  return block;
}

}  // namespace

}  // namespace expr_grammar

Result<NodeId> Parser::parse_block() { return parse_block_into(NodeId{}); }

namespace expr_grammar {
namespace {

// A `$b:block` fragment into owner: its invisible delimiters around the
// Block. Apart from parse_block_into, whose frame is on the way down every
// nested block.
[[gnu::noinline]] Result<NodeId> parse_block_fragment_into(Parser& p, NodeId owner) {
  ASSIGN_OR_RETURN(Parser in, p.open_group(owner, Delim::None));
  ASSIGN_OR_RETURN(NodeId block, in.parse_block());
  p.add_node(owner, block);
  p.close_group(owner, in);
  return owner;
}

}  // namespace
}  // namespace expr_grammar

// Without an owner: the Block itself, from a written block only.
Result<NodeId> Parser::parse_block_into(NodeId owner) {
  using namespace expr_grammar;
  if (owner.valid() && peek_block_fragment()) return parse_block_fragment_into(*this, owner);
  DepthGuard guard(*this, Nest::Block);
  if (!guard.ok()) return too_deep(*this);
  NodeId block = tree().new_node(NodeKind::Block);
  ASSIGN_OR_RETURN(Parser inner, open_group(block, Delim::Brace));
  TRY(inner.parse_inner_attrs(block));
  while (!inner.at_end()) {
    ASSIGN_OR_RETURN(block, parse_stmt_into(inner, block));
  }
  close_group(block, inner);
  if (!owner.valid()) return block;
  add_node(owner, block);
  return owner;
}

}  // namespace tamblet
