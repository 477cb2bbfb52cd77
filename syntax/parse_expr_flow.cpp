// Expressions that start with a keyword, a label, `|` or `{`: blocks, `if`,
// `match`, loops, closures, `break`/`continue`/`return`, `let` in conditions,
// and unstable forms held as raw tokens.

#include "syntax/keywords.h"
#include "syntax/parse_expr_internal.h"
#include "syntax/parser.h"
#include "syntax/str.h"

namespace tamblet {
namespace expr_grammar {

namespace {

// A node of kind k holding the next token.
NodeId keyword_node(Parser& p, NodeKind k) {
  NodeId n = p.tree().new_node(k);
  p.bump_into(n);
  return n;
}

// Where the compiler reads the block as part of the construct (an `unsafe`
// block, a labeled block, a closure body after its return type) it refuses
// a `$b:block` fragment, and so does this grammar, in its words.
Result<NodeId> refuse_block_fragment(const Parser& p) {
  return fail(p, "cannot use a `block` macro fragment here; wrap it in another block");
}

// A condition of `if` / `while`: no struct literals, `let` allowed.
Result<NodeId> parse_cond(Parser& p) {
  ExprCtx ctx;
  ctx.no_struct = true;
  ctx.allow_let = true;
  return parse_expr_in(p, ctx);
}

// The condition and block of an `if` whose node (with `if`) is n.
Result<NodeId> parse_if_rest(Parser& p, NodeId n) {
  ASSIGN_OR_RETURN(NodeId cond, parse_cond(p));
  p.add_node(n, cond);
  return p.parse_block_into(n);
}

// `if` and its `else` links, read in a loop: a long else-if chain costs no
// stack.
Result<NodeId> parse_if(Parser& p) {
  ASSIGN_OR_RETURN(NodeId n, parse_if_rest(p, keyword_node(p, NodeKind::ExprIf)));
  ChainLinks chain(kMaxElseIfLinks);
  NodeId cur = n;
  while (p.peek_keyword("else")) {
    p.bump_into(cur);
    if (p.peek_block()) {
      ASSIGN_OR_RETURN(NodeId tail, parse_block_expr(p));
      p.add_node(cur, tail);
      break;
    }
    if (!p.peek_keyword("if")) return fail(p, "expected `{` or `if`");
    if (!chain.add()) return chain_too_long(p, "else-if chain", kMaxElseIfLinks, "links");
    NodeId next = keyword_node(p, NodeKind::ExprIf);
    p.add_node(cur, next);
    ASSIGN_OR_RETURN(cur, parse_if_rest(p, next));
  }
  return n;
}

// Attr* Pat ( `if` Expr )? `=>`, up to the arm's body.
Result<NodeId> parse_arm_head(Parser& p) {
  Tree& t = p.tree();
  NodeId arm = t.new_node(NodeKind::Arm);
  TRY(p.parse_outer_attrs(arm));
  ASSIGN_OR_RETURN(NodeId pat, p.parse_pat());
  p.add_node(arm, pat);
  if (p.peek_keyword("if")) {
    p.bump_into(arm);
    ExprCtx guard_ctx;
    guard_ctx.allow_let = true;
    ASSIGN_OR_RETURN(NodeId guard, parse_expr_in(p, guard_ctx));
    p.add_node(arm, guard);
  }
  TRY(p.expect_puncts(arm, "=>"));
  return arm;
}

// An arm: its head, the body read like a statement, and the `,` the body
// needs unless it is block-like or the last.
Result<NodeId> parse_arm(Parser& p) {
  Tree& t = p.tree();
  ASSIGN_OR_RETURN(NodeId arm, parse_arm_head(p));
  ExprCtx body_ctx;
  body_ctx.stmt = true;
  ASSIGN_OR_RETURN(NodeId body, parse_expr_in(p, body_ctx));
  p.add_node(arm, body);
  if (p.peek_punct(',')) {
    p.bump_into(arm);
  } else if (!p.at_end() && !is_block_like(t, body)) {
    return fail(p, "expected `,` or `}`");
  }
  return arm;
}

// `match` and its scrutinee, up to the arms.
Result<NodeId> parse_match_head(Parser& p) {
  NodeId n = keyword_node(p, NodeKind::ExprMatch);
  ExprCtx scrutinee_ctx;
  scrutinee_ctx.no_struct = true;
  ASSIGN_OR_RETURN(NodeId scrutinee, parse_expr_in(p, scrutinee_ctx));
  p.add_node(n, scrutinee);
  return n;
}

Result<NodeId> parse_match(Parser& p) {
  ASSIGN_OR_RETURN(NodeId n, parse_match_head(p));
  ASSIGN_OR_RETURN(Parser inner, p.open_group(n, Delim::Brace));
  TRY(inner.parse_inner_attrs(n));
  while (!inner.at_end()) {
    ASSIGN_OR_RETURN(NodeId arm, parse_arm(inner));
    p.add_node(n, arm);
  }
  p.close_group(n, inner);
  return n;
}

// `for` Pat `in`, up to the iterator.
Result<NodeId> parse_for_head(Parser& p, NodeId n) {
  ASSIGN_OR_RETURN(NodeId pat, p.parse_pat());
  p.add_node(n, pat);
  TRY(p.expect_keyword(n, "in"));
  return n;
}

// `loop`, `while`, `for` or a block after an optional label.
Result<NodeId> parse_loop(Parser& p, NodeId label) {
  Tree& t = p.tree();
  NodeKind kind = NodeKind::ExprBlock;
  if (p.peek_keyword("loop")) {
    kind = NodeKind::ExprLoop;
  } else if (p.peek_keyword("while")) {
    kind = NodeKind::ExprWhile;
  } else if (p.peek_keyword("for")) {
    kind = NodeKind::ExprFor;
  } else if (p.peek_block_fragment()) {
    return refuse_block_fragment(p);
  } else if (!p.peek_group(Delim::Brace)) {
    return fail(p, "expected `loop`, `while`, `for` or `{` after a label");
  }
  NodeId n = t.new_node(kind);
  if (label.valid()) p.add_node(n, label);
  if (kind != NodeKind::ExprBlock) p.bump_into(n);
  NodeId head;
  if (kind == NodeKind::ExprWhile) {
    ASSIGN_OR_RETURN(head, parse_cond(p));
  } else if (kind == NodeKind::ExprFor) {
    ASSIGN_OR_RETURN(n, parse_for_head(p, n));
    ExprCtx iter_ctx;
    iter_ctx.no_struct = true;
    ASSIGN_OR_RETURN(head, parse_expr_in(p, iter_ctx));
  }
  if (head.valid()) p.add_node(n, head);
  return p.parse_block_into(n);
}

Result<NodeId> parse_labeled(Parser& p) {
  Tree& t = p.tree();
  NodeId label = t.new_node(NodeKind::Label);
  ASSIGN_OR_RETURN(NodeId lt, p.parse_lifetime());
  p.add_node(label, lt);
  p.bump_into(label);  // `:`
  return parse_loop(p, label);
}

// `unsafe { }` / `const { }`; `async` / `gen`, `move`?, then the block.
Result<NodeId> parse_qualified_block(Parser& p, NodeKind kind) {
  bool is_unsafe = p.peek_keyword("unsafe");
  NodeId n = keyword_node(p, kind);
  if (kind == NodeKind::ExprAsync && p.peek_keyword("move")) p.bump_into(n);
  if (is_unsafe && p.peek_block_fragment()) return refuse_block_fragment(p);
  return p.parse_block_into(n);
}

// Attr* Pat ( `:` Type )?
Result<NodeId> parse_closure_param(Parser& p) {
  Tree& t = p.tree();
  NodeId param = t.new_node(NodeKind::ClosureParam);
  TRY(p.parse_outer_attrs(param));
  ASSIGN_OR_RETURN(NodeId pat, p.parse_pat_no_top_alt());
  p.add_node(param, pat);
  if (p.peek_single_colon()) {
    p.bump_into(param);
    ASSIGN_OR_RETURN(NodeId ty, p.parse_type());
    p.add_node(param, ty);
  }
  return param;
}

// ForBinder? `const`? `static`? `async`? `move`? `|` params `|` ReturnType?:
// everything before the body.
Result<NodeId> parse_closure_head(Parser& p) {
  Tree& t = p.tree();
  NodeId n = t.new_node(NodeKind::ExprClosure);
  if (p.peek_keyword("for")) {
    ASSIGN_OR_RETURN(NodeId binder, p.parse_for_binder());
    p.add_node(n, binder);
  }
  static constexpr Str kQualifiers[] = {"const", "static", "async", "move"};
  for (Str kw : kQualifiers) {
    if (p.peek_keyword(kw)) p.bump_into(n);
  }
  if (p.peek_puncts("||")) {
    p.bump_into(n);
    p.bump_into(n);
  } else {
    if (!p.peek_punct('|')) return fail(p, "expected `|`");
    p.bump_into(n);
    while (!p.peek_punct('|')) {
      ASSIGN_OR_RETURN(NodeId param, parse_closure_param(p));
      p.add_node(n, param);
      if (p.peek_punct(',')) {
        p.bump_into(n);
      } else if (!p.peek_punct('|')) {
        return fail(p, "expected `,` or `|`");
      }
    }
    p.bump_into(n);
  }
  if (p.peek_puncts("->")) {
    ASSIGN_OR_RETURN(NodeId ret, p.parse_return_type());
    p.add_node(n, ret);
    if (p.peek_block_fragment()) return refuse_block_fragment(p);
    if (!p.peek_group(Delim::Brace)) return fail(p, "expected `{`");
  }
  return n;
}

// A closure; with a return type its body is a block.
Result<NodeId> parse_closure(Parser& p, ExprCtx ctx) {
  ASSIGN_OR_RETURN(NodeId n, parse_closure_head(p));
  NodeId body;
  if (p.tree().node(n).children.back().is_node()) {  // the ReturnType
    ASSIGN_OR_RETURN(body, parse_block_expr(p));
  } else {
    ExprCtx body_ctx;
    body_ctx.no_struct = ctx.no_struct;
    ASSIGN_OR_RETURN(body, parse_expr_in(p, body_ctx));
  }
  p.add_node(n, body);
  return n;
}

// Whether `break`/`return` (at the cursor, after any label) take a value.
bool at_jump_value(const Parser& p, ExprCtx ctx) {
  if (!can_begin_expr(p)) return false;
  return !(ctx.no_struct && p.peek_group(Delim::Brace));
}

// `break`, `continue` or `return` with its label: the node before any value.
Result<NodeId> parse_jump_head(Parser& p) {
  NodeKind kind = p.peek_keyword("break") ? NodeKind::ExprBreak
                  : p.peek_keyword("continue") ? NodeKind::ExprContinue
                                               : NodeKind::ExprReturn;
  NodeId n = keyword_node(p, kind);
  if (kind != NodeKind::ExprReturn && p.peek_lifetime()) {
    ASSIGN_OR_RETURN(NodeId lt, p.parse_lifetime());
    p.add_node(n, lt);
  }
  return n;
}

// `break` Lifetime? Expr? / `continue` Lifetime? / `return` Expr?
Result<NodeId> parse_jump(Parser& p, ExprCtx ctx) {
  ASSIGN_OR_RETURN(NodeId n, parse_jump_head(p));
  if (p.tree().kind(n) == NodeKind::ExprContinue || !at_jump_value(p, ctx)) return n;
  ASSIGN_OR_RETURN(NodeId value, parse_expr_in(p, ExprCtx{}));
  p.add_node(n, value);
  return n;
}

// `let` Pat `=`, up to the scrutinee.
Result<NodeId> parse_let_head(Parser& p) {
  NodeId n = keyword_node(p, NodeKind::ExprLet);
  ASSIGN_OR_RETURN(NodeId pat, p.parse_pat());
  p.add_node(n, pat);
  if (!p.peek_punct('=') || p.peek_puncts("==") || p.peek_puncts("=>")) return fail(p, "expected `=`");
  p.bump_into(n);
  return n;
}

// `let` Pat `=` Expr, the scrutinee binding tighter than `&&` and `||`.
Result<NodeId> parse_let(Parser& p, ExprCtx ctx) {
  ASSIGN_OR_RETURN(NodeId n, parse_let_head(p));
  ExprCtx scrutinee_ctx;
  scrutinee_ctx.no_struct = ctx.no_struct;
  ASSIGN_OR_RETURN(NodeId scrutinee, parse_assoc(p, scrutinee_ctx, kPrecAnd + 1));
  p.add_node(n, scrutinee);
  return n;
}

// Unstable prefix keywords (`yield`, `become`, `do yeet`) with an optional
// operand: parsed to find their end, kept as raw tokens.
Result<NodeId> parse_raw_prefix(Parser& p, ExprCtx ctx, int keywords) {
  uint32_t start = p.pos();
  for (int k = 0; k < keywords; ++k) p.bump();
  if (at_jump_value(p, ctx)) {
    ExprCtx operand_ctx;
    operand_ctx.no_struct = ctx.no_struct;
    ASSIGN_OR_RETURN(NodeId operand, parse_expr_in(p, operand_ctx));
    (void)operand;
  }
  return raw_expr(p, start);
}

// Unstable forms whose extent is a fixed number of token trees
// (`try { }`, `async gen { }`, `builtin # name(…)`).
NodeId parse_raw_trees(Parser& p, int trees) {
  uint32_t start = p.pos();
  for (int k = 0; k < trees; ++k) p.bump_tree();
  return raw_expr(p, start);
}

// `for<…>` starts a closure's binder when what follows `<` reads as generic
// parameters (`for <T>::C in …` would be a qualified path).
bool peek_closure_binder(const Parser& p) {
  if (!p.peek_keyword("for") || !p.peek_punct('<', 1)) return false;
  if (p.peek_punct('>', 2) || p.peek_lifetime(2) || p.peek_keyword("const", 2)) return true;
  return p.peek_ident(2) && (p.peek_punct('>', 3) || p.peek_punct(',', 3) || p.peek_punct(':', 3) ||
                             p.peek_punct('=', 3));
}

bool peek_closure_start(const Parser& p, int n) {
  return p.peek_punct('|', n) || p.peek_keyword("move", n) ||
         (p.peek_keyword("async", n) && (p.peek_punct('|', n + 1) || p.peek_keyword("move", n + 1)));
}

// What a keyword at the cursor starts.
Flow classify_keyword(const Parser& p, ExprCtx ctx, Str word) {
  if (is_word(word, "if")) return Flow::If;
  if (is_word(word, "match")) return Flow::Match;
  if (is_word(word, "loop") || is_word(word, "while")) return Flow::Loop;
  if (is_word(word, "for")) return peek_closure_binder(p) ? Flow::Closure : Flow::Loop;
  if (is_word(word, "unsafe")) return p.peek_block(1) ? Flow::Qualified : Flow::None;
  if (is_word(word, "const")) {
    if (p.peek_block(1)) return Flow::Qualified;
    if (peek_closure_start(p, 1) || p.peek_keyword("static", 1)) return Flow::Closure;
    return Flow::None;
  }
  if (is_word(word, "move") || is_word(word, "static")) return Flow::Closure;
  if (is_word(word, "async")) {
    if (p.peek_block(1) || (p.peek_keyword("move", 1) && p.peek_block(2))) return Flow::Async;
    if (peek_closure_start(p, 0)) return Flow::Closure;
    if (p.peek_keyword("gen", 1)) {
      if (p.peek_group(Delim::Brace, 2)) return Flow::RawTrees3;
      if (p.peek_keyword("move", 2) && p.peek_group(Delim::Brace, 3)) return Flow::RawTrees4;
    }
    return Flow::None;  // `async` as an identifier (edition 2015)
  }
  if (is_word(word, "gen")) {
    // Outside edition 2024 `gen` is an identifier, so `while gen { … }` keeps it one.
    if ((p.peek_group(Delim::Brace, 1) && !ctx.no_struct) ||
        (p.peek_keyword("move", 1) && p.peek_group(Delim::Brace, 2))) {
      return Flow::Async;
    }
    return Flow::None;
  }
  if (is_word(word, "try")) return p.peek_group(Delim::Brace, 1) ? Flow::RawTrees2 : Flow::None;
  if (is_word(word, "builtin")) {
    return p.peek_punct('#', 1) && p.peek_ident(2) && p.peek_group(Delim::Paren, 3) ? Flow::RawTrees4
                                                                                     : Flow::None;
  }
  if (is_word(word, "break") || is_word(word, "continue") || is_word(word, "return")) return Flow::Jump;
  if (is_word(word, "let")) return Flow::Let;
  if (is_word(word, "yield") || is_word(word, "become")) return Flow::RawPrefix;
  if (is_word(word, "do")) return p.peek_keyword("yeet", 1) ? Flow::RawDoYeet : Flow::None;
  return Flow::None;
}

}  // namespace

Result<NodeId> parse_block_expr(Parser& p) { return p.parse_block_into(p.tree().new_node(NodeKind::ExprBlock)); }

namespace {

// The expression kinds that nodes.def declares block-like (BLOCK_EXPR_NODE)
// and ending in an operand (OPEN_EXPR_NODE), by kind.
constexpr bool kBlockLike[] = {
#define NODE(Name, Nesting, Layout, Accessors) false,
#define BLOCK_EXPR_NODE(Name, Nesting, Layout, Accessors) true,
#include "syntax/nodes.def"
#undef NODE
};
constexpr bool kEndsInOperand[] = {
#define NODE(Name, Nesting, Layout, Accessors) false,
#define OPEN_EXPR_NODE(Name, Nesting, Layout, Accessors) true,
#include "syntax/nodes.def"
#undef NODE
};
static_assert(sizeof(kBlockLike) / sizeof(kBlockLike[0]) == static_cast<size_t>(kNodeKindCount));
static_assert(sizeof(kEndsInOperand) / sizeof(kEndsInOperand[0]) == static_cast<size_t>(kNodeKindCount));

bool of_kind(const bool (&table)[kNodeKindCount], NodeKind k) {
  const auto i = static_cast<size_t>(k);
  return i < static_cast<size_t>(kNodeKindCount) && table[i];
}

}  // namespace

bool is_block_like(const Tree& t, NodeId e) {
  const NodeKind k = t.kind(e);
  if (k == NodeKind::ExprGroup) {
    // A fragment holding a block-like expression (a `$b:block`, an
    // `$e:expr` given `if …`) ends a statement or arm as that expression.
    NodeId inner = e;
    while (t.kind(inner) == NodeKind::ExprGroup) {
      NodeId next;
      for (const Child& c : t.node(inner).children) {
        if (c.is_node() && t.kind(c.as_node()) != NodeKind::Attr) next = c.as_node();
      }
      if (!next.valid()) return false;
      inner = next;
    }
    return is_block_like(t, inner);
  }
  if (k == NodeKind::ExprRaw) {
    // A `try` block.
    for (const Child& c : t.node(e).children) {
      if (c.is_node()) continue;  // attributes
      return t.tok(c.index).kind == TokKind::Ident && t.text_of(c.index) == "try";
    }
    return false;
  }
  return of_kind(kBlockLike, k);
}

Flow classify_flow(const Parser& p, ExprCtx ctx) {
  const Token* tok = p.peek_tok();
  if (tok == nullptr) return Flow::None;
  switch (tok->kind) {
    case TokKind::Open:
      // A label from a macro's `$l:lifetime` fragment.
      if (p.lifetime_width() == 1 && p.peek_single_colon(1)) return Flow::Labeled;
      return tok->delim == Delim::Brace ? Flow::Block : Flow::None;
    case TokKind::Punct:
      if (p.peek_punct('|')) return Flow::Closure;
      if (p.peek_lifetime() && p.peek_single_colon(2)) return Flow::Labeled;
      return Flow::None;
    case TokKind::Ident:
      if (tok->raw) return Flow::None;
      return classify_keyword(p, ctx, p.tree().text_of(p.pos()));
    default:
      return Flow::None;
  }
}

bool ends_in_operand(const Tree& t, NodeId e) {
  const NodeKind k = t.kind(e);
  if (k == NodeKind::ExprClosure) return !t.find(e, NodeKind::ReturnType).valid();
  return of_kind(kEndsInOperand, k);
}

Result<NodeId> parse_flow_expr(Parser& p, ExprCtx ctx, Flow kind) {
  switch (kind) {
    case Flow::Block: return parse_block_expr(p);
    case Flow::Qualified: return parse_qualified_block(p, NodeKind::ExprBlock);
    case Flow::Async: return parse_qualified_block(p, NodeKind::ExprAsync);
    case Flow::Labeled: return parse_labeled(p);
    case Flow::If: return parse_if(p);
    case Flow::Match: return parse_match(p);
    case Flow::Loop: return parse_loop(p, NodeId{});
    case Flow::Closure: return parse_closure(p, ctx);
    case Flow::Jump: return parse_jump(p, ctx);
    case Flow::Let:
      if (!ctx.allow_let) return fail(p, "expected expression, found `let` statement");
      return parse_let(p, ctx);
    case Flow::RawPrefix: return parse_raw_prefix(p, ctx, 1);
    case Flow::RawDoYeet: return parse_raw_prefix(p, ctx, 2);
    case Flow::RawTrees2: return parse_raw_trees(p, 2);
    case Flow::RawTrees3: return parse_raw_trees(p, 3);
    case Flow::RawTrees4: return parse_raw_trees(p, 4);
    case Flow::None: break;
  }
  return fail(p, "expected expression");
}

}  // namespace expr_grammar
}  // namespace tamblet
