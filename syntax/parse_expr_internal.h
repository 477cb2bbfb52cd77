// Pieces of the expression grammar shared by parse_expr.cpp (operators and
// operands), parse_expr_flow.cpp (blocks, control flow, closures) and
// parse_stmt.cpp (statements). Not part of the parser's public interface.
#pragma once
#include <stdint.h>

#include "syntax/parser.h"
#include "syntax/str.h"

namespace tamblet::expr_grammar {

// What the surrounding syntax forbids or allows in one expression position.
// Groups (parentheses, brackets, braces) start afresh.
struct ExprCtx {
  bool no_struct = false;  // `Path {` opens a block, not a struct literal (conditions, scrutinees)
  bool allow_let = false;  // `let` expressions allowed (conditions and their operands, guards)
  bool stmt = false;       // leading operand of a statement or arm: a block-like
                           // expression ends the expression there
};

// Binding strengths, weakest first; operands of a prefix operator bind tighter than all.
enum Prec : int {
  kPrecNone = 0,
  kPrecAssign,   // = += -= …   right-associative
  kPrecRange,    // .. ..=      non-associative
  kPrecOr,       // ||
  kPrecAnd,      // &&
  kPrecCompare,  // == != < > <= >=
  kPrecBitOr,    // |
  kPrecBitXor,   // ^
  kPrecBitAnd,   // &
  kPrecShift,    // << >>
  kPrecSum,      // + -
  kPrecProduct,  // * / %
  kPrecCast,     // as
};

// An expression whose operators bind at least as tightly as `min_prec`.
Result<NodeId> parse_assoc(Parser& p, ExprCtx ctx, int min_prec);
inline Result<NodeId> parse_expr_in(Parser& p, ExprCtx ctx) { return parse_assoc(p, ctx, kPrecNone); }

// Expressions that start with a keyword, a label, `|` or `{` (parse_expr_flow.cpp).
enum class Flow : uint8_t {
  None,         // not one of these
  Block,        // { }
  Qualified,    // unsafe { } / const { }
  Async,        // async move? { } / gen move? { }
  Labeled,      // 'a: loop / while / for / { }
  If,
  Match,
  Loop,         // loop / while / for
  Closure,
  Jump,         // break / continue / return
  Let,          // let in a condition
  RawPrefix,    // yield / become (+ operand)
  RawDoYeet,    // do yeet (+ operand)
  RawTrees2,    // try { }
  RawTrees3,    // async gen { }
  RawTrees4,    // async gen move { } / builtin # name(…)
};
Flow classify_flow(const Parser& p, ExprCtx ctx);
Result<NodeId> parse_flow_expr(Parser& p, ExprCtx ctx, Flow kind);
// Closures with an expression body, jumps and `let` end in an operand of
// their own, so no postfix operator follows them. (A closure whose body is a
// block takes them: `|| -> u8 { 1 }()` is a call.)
bool ends_in_operand(const Tree& t, NodeId e);
// A block as an ExprBlock (cursor at `{` or at a `$b:block` fragment).
Result<NodeId> parse_block_expr(Parser& p);

// Block-like expressions (blocks, if, match, loops, try blocks) end a
// statement or match arm without `;` or `,`, and are not continued there by
// binary operators. (A brace-delimited macro call is not one: it ends a
// statement through the statement-macro rule, and an arm needs its comma.)
bool is_block_like(const Tree& t, NodeId e);

// Whether the next token can begin an expression (the value of `break`/`return`,
// the end of a range).
bool can_begin_expr(const Parser& p);

// Length (2 or 3) of a `..` / `..=` at the cursor, or 0.
int peek_range_op(const Parser& p);

// ExprRaw holding the token trees of [start, p.pos()).
NodeId raw_expr(Parser& p, uint32_t start);

// Counts the links of one chain that the grammar reads in a loop (see
// kMaxChainLinks); a chain costs no nesting depth.
class ChainLinks {
 public:
  explicit ChainLinks(int max) : max_(max) {}
  // One more link; false once the chain is longer than its bound. The first
  // link is the operand that starts the chain.
  bool add() { return ++links_ <= max_; }

 private:
  int max_;
  int links_ = 1;
};

// p.error_here(message) as a failed Result<NodeId>.
Result<NodeId> fail(const Parser& p, Str message);
Result<NodeId> too_deep(const Parser& p);
// The error at a chain's link past its bound: "operator chain longer than
// 5000 terms" and the like (`what` is "operator chain", `unit` "terms").
Result<NodeId> chain_too_long(const Parser& p, Str what, int max, Str unit);

}  // namespace tamblet::expr_grammar
