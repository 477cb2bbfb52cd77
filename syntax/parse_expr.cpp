// Expressions: binary operators by precedence climbing, prefix and postfix
// operators, and the operands that are not control flow (literals, paths,
// struct literals, tuples, arrays, groups).
//
// Nested input recurses parse_assoc → parse_prefix → parse_operand → (the
// operand) → parse_assoc; those frames are kept small (see
// parse_expr_internal.h), and work that does not recurse lives in helpers.

#include "syntax/keywords.h"
#include "syntax/parse_expr_internal.h"
#include "syntax/parser.h"
#include "syntax/string.h"
#include "syntax/vec.h"

namespace tamblet {
namespace expr_grammar {

// An operand with its prefix operators, attributes and postfix operators.
Result<NodeId> parse_prefix(Parser& p, ExprCtx ctx);

namespace {

// The punctuation character of token i, or 0 when it is not a Punct in range.
char punct_at(const Parser& p, uint32_t i) {
  if (i >= p.end()) return 0;
  const Token& t = p.tree().tok(i);
  if (t.kind != TokKind::Punct) return 0;
  return p.tree().text_of(i)[0];
}

bool joint_at(const Parser& p, uint32_t i) { return p.tree().tok(i).spacing == Spacing::Joint; }

struct BinOp {
  int prec = kPrecNone;  // kPrecNone: no operator at the cursor
  int len = 0;           // Punct tokens (or the one `as` ident) the operator spans
  NodeKind kind = NodeKind::ExprBinary;
  bool right = false;    // right-associative
};

BinOp binary(int prec, int len) { return BinOp{prec, len, NodeKind::ExprBinary, false}; }

// The binary operator at the cursor. Multi-character operators are runs of
// Joint Punct tokens; `=>` (an arm's arrow) and `->` are not operators.
BinOp peek_binop(const Parser& p) {
  if (p.at_end()) return {};
  uint32_t i = p.pos();
  const Token& t = p.tree().tok(i);
  if (t.kind == TokKind::Ident) {
    if (!t.raw && p.tree().text_of(i) == "as") return BinOp{kPrecCast, 1, NodeKind::ExprCast, false};
    return {};
  }
  char c = punct_at(p, i);
  if (c == 0) return {};
  char c1 = joint_at(p, i) ? punct_at(p, i + 1) : 0;
  char c2 = (c1 != 0 && joint_at(p, i + 1)) ? punct_at(p, i + 2) : 0;
  const BinOp compound{kPrecAssign, 2, NodeKind::ExprBinary, true};
  switch (c) {
    case '=':
      if (c1 == '=') return binary(kPrecCompare, 2);
      if (c1 == '>') return {};
      return BinOp{kPrecAssign, 1, NodeKind::ExprAssign, true};
    case '!':
      return c1 == '=' ? binary(kPrecCompare, 2) : BinOp{};
    case '<':
    case '>':
      if (c1 == c) return c2 == '=' ? BinOp{kPrecAssign, 3, NodeKind::ExprBinary, true} : binary(kPrecShift, 2);
      if (c1 == '=') return binary(kPrecCompare, 2);
      return binary(kPrecCompare, 1);
    case '+':
    case '-':
      if (c1 == '=') return compound;
      if (c == '-' && c1 == '>') return {};
      return binary(kPrecSum, 1);
    case '*':
    case '/':
    case '%':
      return c1 == '=' ? compound : binary(kPrecProduct, 1);
    case '^':
      return c1 == '=' ? compound : binary(kPrecBitXor, 1);
    case '&':
      if (c1 == '&') return binary(kPrecAnd, 2);
      return c1 == '=' ? compound : binary(kPrecBitAnd, 1);
    case '|':
      if (c1 == '|') return binary(kPrecOr, 2);
      return c1 == '=' ? compound : binary(kPrecBitOr, 1);
    case '.':
      if (c1 != '.') return {};
      if (c2 == '.') return {};  // `...` is not an expression operator
      return BinOp{kPrecRange, c2 == '=' ? 3 : 2, NodeKind::ExprRange, false};
    default:
      return {};
  }
}

// Whether a range's end follows: an expression start, but not a `{` where
// that opens the body of a loop or `if`.
bool at_range_end(const Parser& p, ExprCtx ctx) {
  if (!can_begin_expr(p)) return false;
  return !(ctx.no_struct && p.peek_group(Delim::Brace));
}

// Keywords that never begin an expression. (`dyn` and `await` are names in
// edition 2015 code.)
bool is_non_expr_keyword(Str s) {
  static constexpr Str kWords[] = {
      "as",       "else",  "enum",  "extern",   "fn",   "impl",   "in",      "mod",     "mut",
      "pub",      "ref",   "struct", "trait",   "type", "use",    "where",   "abstract", "final",
      "macro",    "override", "priv", "typeof", "unsized", "virtual", "_",   "box"};
  for (Str w : kWords) {
    if (s == w) return true;
  }
  return false;
}

// `..=` must have an end; the error stands at its dots.
Result<NodeId> open_inclusive_range(const Parser& p, uint32_t dots) {
  return p.error_at(dots, "inclusive range with no end");
}

// `..` / `..=` with an optional end (cursor at the dots).
Result<NodeId> parse_prefix_range(Parser& p, ExprCtx ctx) {
  Tree& t = p.tree();
  NodeId n = t.new_node(NodeKind::ExprRange);
  uint32_t dots = p.pos();
  int len = peek_range_op(p);
  for (int k = len; k > 0; --k) p.bump_into(n);
  if (!at_range_end(p, ctx)) return len == 3 ? open_inclusive_range(p, dots) : n;
  ctx.stmt = false;
  ASSIGN_OR_RETURN(NodeId end, parse_assoc(p, ctx, kPrecRange + 1));
  p.add_node(n, end);
  return n;
}

// Wraps lhs in the node of the operator at the cursor and consumes the
// operator's tokens.
NodeId start_binary(Parser& p, const BinOp& op, NodeId lhs) {
  Tree& t = p.tree();
  NodeId n = t.new_node(op.kind);
  p.add_node(n, lhs);
  for (int k = 0; k < op.len; ++k) p.bump_into(n);
  return n;
}

// The right side of a binary operator, cast or range whose node is n.
Result<NodeId> finish_binary(Parser& p, ExprCtx ctx, const BinOp& op, NodeId n) {
  NodeId rhs;
  if (op.kind == NodeKind::ExprCast) {
    ASSIGN_OR_RETURN(rhs, p.parse_type_no_bounds());
  } else if (op.kind == NodeKind::ExprRange) {
    if (!at_range_end(p, ctx)) return op.len == 3 ? open_inclusive_range(p, p.tree().node(n).children[1].index) : n;
    ASSIGN_OR_RETURN(rhs, parse_assoc(p, ctx, kPrecRange + 1));
  } else {
    ASSIGN_OR_RETURN(rhs, parse_assoc(p, ctx, op.right ? op.prec : op.prec + 1));
  }
  p.add_node(n, rhs);
  return n;
}

// The operators after an operand, left to right.
Result<NodeId> parse_assoc_rest(Parser& p, ExprCtx ctx, int min_prec, NodeId lhs) {
  if (ctx.stmt && is_block_like(p.tree(), lhs)) return lhs;
  ctx.stmt = false;
  ChainLinks chain(kMaxChainLinks);
  for (;;) {
    BinOp op = peek_binop(p);
    if (op.prec == kPrecNone || op.prec < min_prec) return lhs;
    if (!chain.add()) return chain_too_long(p, "operator chain", kMaxChainLinks, "terms");
    ASSIGN_OR_RETURN(lhs, finish_binary(p, ctx, op, start_binary(p, op, lhs)));
    if (op.kind == NodeKind::ExprRange) return lhs;  // ranges do not chain
    if (op.prec == kPrecCompare && peek_binop(p).prec == kPrecCompare) {
      return fail(p, "comparison operators cannot be chained");
    }
  }
}

// `,`-separated expressions to the end of a group's contents; returns owner.
Result<NodeId> parse_expr_list(Parser& inner, NodeId owner) {
  while (!inner.at_end()) {
    ASSIGN_OR_RETURN(NodeId e, parse_expr_in(inner, ExprCtx{}));
    inner.add_node(owner, e);
    if (inner.at_end()) break;
    if (!inner.peek_punct(',')) return fail(inner, "expected `,`");
    inner.bump_into(owner);
  }
  return owner;
}

// `( args )` into n.
Result<NodeId> parse_args(Parser& p, NodeId n) {
  ASSIGN_OR_RETURN(Parser inner, p.open_group(n, Delim::Paren));
  ASSIGN_OR_RETURN(n, parse_expr_list(inner, n));
  p.close_group(n, inner);
  return n;
}

// After `.`: a field, tuple index or `.await`, or a method call up to its
// arguments (which the caller parses: ExprMethodCall when the kind says so).
Result<NodeId> parse_dot_head(Parser& p, NodeId base) {
  Tree& t = p.tree();
  NodeId n = t.new_node(NodeKind::ExprField);
  p.add_node(n, base);
  p.bump_into(n);  // `.`
  if (p.peek_keyword("await")) {
    t.node(n).kind = NodeKind::ExprAwait;
    p.bump_into(n);
    return n;
  }
  // `x.0` and `x.0.1`: the lexer reads `0.1` as one literal, kept as one child.
  if (p.peek_literal()) {
    p.bump_into(n);
    return n;
  }
  if (!p.peek_ident()) return fail(p, "expected identifier or tuple index after `.`");
  // Unstable postfix keywords, `x.match { … }` and `x.use`: the receiver and
  // the suffix kept as raw tokens.
  if (p.peek_keyword("match") && p.peek_group(Delim::Brace, 1)) {
    p.bump_tree();
    p.bump_tree();
    return raw_expr(p, t.first_token(base));
  }
  if (p.peek_keyword("use")) {
    p.bump();
    return raw_expr(p, t.first_token(base));
  }
  p.bump_into(n);
  bool turbofish = p.peek_puncts("::");
  if (!turbofish && !p.peek_group(Delim::Paren)) return n;
  t.node(n).kind = NodeKind::ExprMethodCall;
  if (turbofish) {
    p.bump_into(n);
    p.bump_into(n);
    if (!p.peek_punct('<')) return fail(p, "expected `<`");
    ASSIGN_OR_RETURN(NodeId args, p.parse_generic_args());
    p.add_node(n, args);
    if (!p.peek_group(Delim::Paren)) return fail(p, "expected `(`");
  }
  return n;
}

// One postfix operator of the given kind on e.
Result<NodeId> parse_postfix_op(Parser& p, NodeKind kind, NodeId e) {
  Tree& t = p.tree();
  if (kind == NodeKind::ExprField) {
    ASSIGN_OR_RETURN(NodeId n, parse_dot_head(p, e));
    if (t.kind(n) != NodeKind::ExprMethodCall) return n;
    return parse_args(p, n);
  }
  NodeId n = t.new_node(kind);
  p.add_node(n, e);
  if (kind == NodeKind::ExprTry) {
    p.bump_into(n);
    return n;
  }
  if (kind == NodeKind::ExprCall) return parse_args(p, n);
  ASSIGN_OR_RETURN(Parser inner, p.open_group(n, Delim::Bracket));
  ASSIGN_OR_RETURN(NodeId index, parse_expr_in(inner, ExprCtx{}));
  p.add_node(n, index);
  p.close_group(n, inner);
  return n;
}

// Postfix operators: `?`, `.…`, calls and indexing. A block-like leading
// operand of a statement takes only `?` and `.…`: `{ } (x)` is two statements.
Result<NodeId> parse_postfix(Parser& p, ExprCtx ctx, NodeId e) {
  bool complete = ctx.stmt && is_block_like(p.tree(), e);
  ChainLinks chain(kMaxChainLinks);
  for (;;) {
    NodeKind kind;
    if (p.peek_punct('?')) {
      kind = NodeKind::ExprTry;
    } else if (p.peek_punct('.') && peek_range_op(p) == 0) {
      kind = NodeKind::ExprField;
    } else if (!complete && p.peek_group(Delim::Paren)) {
      kind = NodeKind::ExprCall;
    } else if (!complete && p.peek_group(Delim::Bracket)) {
      kind = NodeKind::ExprIndex;
    } else {
      return e;
    }
    if (!chain.add()) {
      return chain_too_long(p, "chain of method calls, fields and postfix operators", kMaxChainLinks, "links");
    }
    complete = false;
    ASSIGN_OR_RETURN(e, parse_postfix_op(p, kind, e));
  }
}

// `( )`, `(e)`, `(e,)`, `(a, b)`.
Result<NodeId> parse_paren_expr(Parser& p, ExprCtx ctx) {
  Tree& t = p.tree();
  NodeId n = t.new_node(NodeKind::ExprTuple);
  ASSIGN_OR_RETURN(Parser inner, p.open_group(n, Delim::Paren));
  if (!inner.at_end()) {
    ExprCtx in;
    in.allow_let = ctx.allow_let;
    ASSIGN_OR_RETURN(NodeId first, parse_expr_in(inner, in));
    p.add_node(n, first);
    if (inner.at_end()) {
      t.node(n).kind = NodeKind::ExprParen;
    } else {
      if (!inner.peek_punct(',')) return fail(inner, "expected `,` or `)`");
      inner.bump_into(n);
      ASSIGN_OR_RETURN(n, parse_expr_list(inner, n));
    }
  }
  p.close_group(n, inner);
  return n;
}

// `[a, b]` or `[x; n]`.
Result<NodeId> parse_array_expr(Parser& p) {
  Tree& t = p.tree();
  NodeId n = t.new_node(NodeKind::ExprArray);
  ASSIGN_OR_RETURN(Parser inner, p.open_group(n, Delim::Bracket));
  if (!inner.at_end()) {
    ASSIGN_OR_RETURN(NodeId first, parse_expr_in(inner, ExprCtx{}));
    p.add_node(n, first);
    if (inner.peek_punct(';')) {
      t.node(n).kind = NodeKind::ExprRepeat;
      inner.bump_into(n);
      ASSIGN_OR_RETURN(NodeId count, parse_expr_in(inner, ExprCtx{}));
      p.add_node(n, count);
    } else if (!inner.at_end()) {
      if (!inner.peek_punct(',')) return fail(inner, "expected `,`, `;` or `]`");
      inner.bump_into(n);
      ASSIGN_OR_RETURN(n, parse_expr_list(inner, n));
    }
  }
  p.close_group(n, inner);
  return n;
}

// Attr* ( ident | literal ), and the `:` when a value follows; returns the
// FieldValue node.
Result<NodeId> parse_field_head(Parser& p) {
  NodeId field = p.tree().new_node(NodeKind::FieldValue);
  TRY(p.parse_outer_attrs(field));
  if (!p.peek_ident() && !p.peek_literal()) return fail(p, "expected identifier");
  p.bump_into(field);
  if (p.peek_single_colon()) p.bump_into(field);
  return field;
}

// The fields of a struct literal, `{ a: x, b, 0: y, ..base }`, into n.
Result<NodeId> parse_struct_fields(Parser& p, NodeId n) {
  Tree& t = p.tree();
  ASSIGN_OR_RETURN(Parser inner, p.open_group(n, Delim::Brace));
  while (!inner.at_end()) {
    if (peek_range_op(inner) == 2) {
      inner.bump_into(n);
      inner.bump_into(n);
      if (!inner.at_end()) {
        ASSIGN_OR_RETURN(NodeId base, parse_expr_in(inner, ExprCtx{}));
        p.add_node(n, base);
      }
      break;
    }
    ASSIGN_OR_RETURN(NodeId field, parse_field_head(inner));
    if (t.child_is(t.node(field).children.back(), ":")) {
      ASSIGN_OR_RETURN(NodeId value, parse_expr_in(inner, ExprCtx{}));
      p.add_node(field, value);
    }
    p.add_node(n, field);
    if (inner.at_end()) break;
    if (!inner.peek_punct(',')) return fail(inner, "expected `,` or `}`");
    inner.bump_into(n);
  }
  p.close_group(n, inner);
  return n;
}

// A path (with qualified self) and what it starts: a macro call, a struct
// literal (whose fields the caller parses) or a plain path expression.
Result<NodeId> parse_path_head(Parser& p, ExprCtx ctx) {
  Tree& t = p.tree();
  NodeId qself{};
  if (p.peek_punct('<')) {
    ASSIGN_OR_RETURN(qself, p.parse_qself());
  }
  ASSIGN_OR_RETURN(NodeId path, p.parse_path(Parser::PathStyle::Expr));
  const Token* next = p.peek_tok(1);
  if (!qself.valid() && p.peek_punct('!') && next != nullptr && next->kind == TokKind::Open &&
      next->delim != Delim::None) {
    ASSIGN_OR_RETURN(NodeId call, p.parse_macro_call(path));
    NodeId n = t.new_node(NodeKind::ExprMacro);
    p.add_node(n, call);
    return n;
  }
  bool is_struct = !ctx.no_struct && p.peek_group(Delim::Brace);
  NodeId n = t.new_node(is_struct ? NodeKind::ExprStruct : NodeKind::ExprPath);
  if (qself.valid()) p.add_node(n, qself);
  p.add_node(n, path);
  return n;
}

Result<NodeId> parse_path_expr(Parser& p, ExprCtx ctx) {
  ASSIGN_OR_RETURN(NodeId n, parse_path_head(p, ctx));
  if (p.tree().kind(n) != NodeKind::ExprStruct) return n;
  return parse_struct_fields(p, n);
}

// `true` / `false`: a one-segment path.
NodeId bool_expr(Parser& p) {
  Tree& t = p.tree();
  NodeId seg = t.new_node(NodeKind::PathSegment);
  p.bump_into(seg);
  NodeId path = t.new_node(NodeKind::Path);
  p.add_node(path, seg);
  NodeId n = t.new_node(NodeKind::ExprPath);
  p.add_node(n, path);
  return n;
}

// A node of kind k holding the next token.
NodeId token_expr(Parser& p, NodeKind k) {
  NodeId n = p.tree().new_node(k);
  p.bump_into(n);
  return n;
}

Result<NodeId> parse_group_expr(Parser& p) {
  Tree& t = p.tree();
  NodeId n = t.new_node(NodeKind::ExprGroup);
  ASSIGN_OR_RETURN(Parser inner, p.open_group(n, Delim::None));
  ASSIGN_OR_RETURN(NodeId e, parse_expr_in(inner, ExprCtx{}));
  p.add_node(n, e);
  p.close_group(n, inner);
  return n;
}

// Which of the operands of this file starts at the cursor.
enum class Operand : uint8_t { None, Literal, Paren, Array, Group, Path, Bool, Infer };

Operand classify_operand(const Parser& p) {
  const Token* tok = p.peek_tok();
  if (tok == nullptr) return Operand::None;
  switch (tok->kind) {
    case TokKind::Literal:
      return Operand::Literal;
    case TokKind::Open:
      if (tok->delim == Delim::Paren) return Operand::Paren;
      if (tok->delim == Delim::Bracket) return Operand::Array;
      if (tok->delim == Delim::None) return Operand::Group;
      return Operand::None;
    case TokKind::Punct:
      return p.peek_punct('<') || p.peek_puncts("::") ? Operand::Path : Operand::None;
    case TokKind::Ident: {
      if (tok->raw) return Operand::Path;
      Str word = p.tree().text_of(p.pos());
      if (is_word(word, "true") || is_word(word, "false")) return Operand::Bool;
      if (is_word(word, "_")) return Operand::Infer;
      // `unsafe`, `const` and `do` begin expressions only as flow forms.
      if (is_word(word, "unsafe") || is_word(word, "const") || is_word(word, "do")) {
        return Operand::None;
      }
      return is_non_expr_keyword(word) ? Operand::None : Operand::Path;
    }
    case TokKind::Close:
      return Operand::None;
  }
  return Operand::None;
}

// An operand without prefix operators or attributes.
Result<NodeId> parse_operand(Parser& p, ExprCtx ctx) {
  switch (classify_operand(p)) {
    case Operand::Literal: return token_expr(p, NodeKind::ExprLit);
    case Operand::Paren: return parse_paren_expr(p, ctx);
    case Operand::Array: return parse_array_expr(p);
    case Operand::Group: return parse_group_expr(p);
    case Operand::Path: return parse_path_expr(p, ctx);
    case Operand::Bool: return bool_expr(p);
    case Operand::Infer: return token_expr(p, NodeKind::ExprInfer);
    case Operand::None: break;
  }
  return fail(p, "expected expression");
}

// `-`, `!`, `*`, `&`, `&mut`, `&raw const`, `&raw mut`: the operator's node
// with its tokens consumed.
NodeId start_unary(Parser& p) {
  Tree& t = p.tree();
  bool is_ref = p.peek_punct('&');
  NodeId n = t.new_node(is_ref ? NodeKind::ExprRef : NodeKind::ExprUnary);
  p.bump_into(n);
  if (!is_ref) return n;
  if (p.peek_keyword("mut")) {
    p.bump_into(n);
  } else if (p.peek_keyword("raw") && (p.peek_keyword("const", 1) || p.peek_keyword("mut", 1))) {
    p.bump_into(n);
    p.bump_into(n);
  }
  return n;
}

bool at_unary(const Parser& p) {
  return p.peek_punct('-') || p.peek_punct('!') || p.peek_punct('*') || p.peek_punct('&');
}

// A run of prefix operators, read in a loop like a chain: each operator's
// node holds the next one, the last holds the operand.
Result<NodeId> parse_unary(Parser& p, ExprCtx ctx) {
  Tree& t = p.tree();
  ChainLinks chain(kMaxChainLinks);
  const NodeId outer = start_unary(p);
  NodeId inner = outer;
  while (at_unary(p)) {
    if (!chain.add()) return chain_too_long(p, "run of prefix operators", kMaxChainLinks, "operators");
    NodeId next = start_unary(p);
    t.node(inner).children.push_back(Child::node(next));
    inner = next;
  }
  ctx.stmt = false;
  ASSIGN_OR_RETURN(NodeId operand, parse_prefix(p, ctx));
  p.add_node(inner, operand);
  return outer;
}

// Outer attributes on an expression: they belong to the operand that follows
// (with its postfix operators), printed first.
Result<NodeId> parse_attributed(Parser& p, ExprCtx ctx) {
  // Attributes between prefix operators (`!#[a] !#[a] x`) nest the parse.
  Parser::DepthGuard guard(p, Nest::Expression);
  if (!guard.ok()) return too_deep(p);
  Vec<Child> attrs;
  while (p.peek_punct('#') && p.peek_group(Delim::Bracket, 1)) {
    ASSIGN_OR_RETURN(NodeId a, p.parse_attr());
    attrs.push_back(Child::node(a));
  }
  NodeId e;
  if (peek_range_op(p) != 0) {
    ASSIGN_OR_RETURN(e, parse_prefix_range(p, ctx));
  } else {
    ASSIGN_OR_RETURN(e, parse_prefix(p, ctx));
  }
  auto& kids = p.tree().node(e).children;
  kids.insert(kids.begin(), attrs.begin(), attrs.end());
  return e;
}

}  // namespace

int peek_range_op(const Parser& p) {
  if (!p.peek_puncts("..")) return 0;
  if (p.peek_puncts("...")) return 0;
  return p.peek_puncts("..=") ? 3 : 2;
}

bool can_begin_expr(const Parser& p) {
  const Token* t = p.peek_tok();
  if (t == nullptr) return false;
  switch (t->kind) {
    case TokKind::Literal:
    case TokKind::Open:
      return true;
    case TokKind::Close:
      return false;
    case TokKind::Ident:
      return t->raw || !is_non_expr_keyword(p.tree().text_of(p.pos()));
    case TokKind::Punct:
      switch (p.tree().text_of(p.pos())[0]) {
        case '!': case '-': case '*': case '&': case '|': case '<': case '#':
          return true;
        case '.':
          return p.peek_puncts("..");
        case ':':
          return p.peek_puncts("::");
        case '\'':
          return p.peek_lifetime();
        default:
          return false;
      }
  }
  return false;
}

NodeId raw_expr(Parser& p, uint32_t start) {
  Tree& t = p.tree();
  NodeId n = t.new_node(NodeKind::ExprRaw);
  for (uint32_t i = start; i < p.pos(); i = t.tree_end(i)) t.node(n).children.push_back(Child::tree(i));
  return n;
}

Result<NodeId> fail(const Parser& p, Str message) { return p.error_here(message); }
Result<NodeId> chain_too_long(const Parser& p, Str what, int max, Str unit) {
  return p.error_here(String(what) + " longer than " + decimal(max) + " " + String(unit) +
                      ", more than the compiler's stack holds");
}
Result<NodeId> too_deep(const Parser& p) { return p.nesting_error(); }

Result<NodeId> parse_prefix(Parser& p, ExprCtx ctx) {
  if (p.peek_punct('#') && p.peek_group(Delim::Bracket, 1)) return parse_attributed(p, ctx);
  if (at_unary(p)) return parse_unary(p, ctx);
  Flow flow = classify_flow(p, ctx);
  NodeId e;
  if (flow != Flow::None) {
    ASSIGN_OR_RETURN(e, parse_flow_expr(p, ctx, flow));
    if (ends_in_operand(p.tree(), e)) return e;
  } else {
    ASSIGN_OR_RETURN(e, parse_operand(p, ctx));
  }
  return parse_postfix(p, ctx, e);
}

Result<NodeId> parse_assoc(Parser& p, ExprCtx ctx, int min_prec) {
  Parser::DepthGuard guard(p, Nest::Expression);
  if (!guard.ok()) return too_deep(p);
  // A leading range takes no operators after its end: `..a` then `= b` is left over.
  if (peek_range_op(p) != 0) return parse_prefix_range(p, ctx);
  ASSIGN_OR_RETURN(NodeId lhs, parse_prefix(p, ctx));
  return parse_assoc_rest(p, ctx, min_prec, lhs);
}

}  // namespace expr_grammar

Result<NodeId> Parser::parse_expr() { return expr_grammar::parse_expr_in(*this, expr_grammar::ExprCtx{}); }

Result<NodeId> Parser::parse_const_arg() {
  using namespace expr_grammar;
  Tree& t = tree();
  if (peek_block()) return parse_block_expr(*this);
  if (peek_punct('-') && peek_literal(1)) {
    NodeId n = token_expr(*this, NodeKind::ExprUnary);
    add_node(n, token_expr(*this, NodeKind::ExprLit));
    return n;
  }
  if (peek_literal()) return token_expr(*this, NodeKind::ExprLit);
  if (peek_keyword("true") || peek_keyword("false")) return bool_expr(*this);
  if (peek_ident() || peek_puncts("::")) {
    NodeId n = t.new_node(NodeKind::ExprPath);
    ASSIGN_OR_RETURN(NodeId path, parse_path(PathStyle::Expr));
    add_node(n, path);
    return n;
  }
  return error_here("expected a const argument: a literal, a block or a path");
}

}  // namespace tamblet
