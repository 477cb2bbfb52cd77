// Patterns.
#include "syntax/parser.h"

#include "syntax/keywords.h"

namespace tamblet {

namespace {

// Compares just the first two dots, so it is also true at `..=` and `...`; bump_range_op works out
// which operator it is.
bool at_range_op(const Parser& p) { return p.peek_puncts(".."); }

// `..=`, `...` or `..`, into owner.
void bump_range_op(Parser& p, NodeId owner) {
  // The caller must already have seen a range operator, since two tokens are taken whenever
  // neither longer spelling matches. `..=` is three tokens.
  int n = (p.peek_puncts("..=") || p.peek_puncts("...")) ? 3 : 2;
  for (int i = 0; i < n; ++i) p.bump_into(owner);
}

// A single `|` that separates alternatives (not `||`, not `|=`).
bool at_alt_bar(const Parser& p) {
  return p.peek_punct('|') && !p.peek_puncts("||") && !p.peek_puncts("|=");
}

// What can start the end of a range pattern.
bool at_range_end_start(const Parser& p) {
  // These starts must stay in step with those parse_pat_range_end accepts. A `-` alone is enough
  // to commit to an end, so `1..-` is an error there, not an open range.
  return p.peek_literal() || p.peek_punct('-') || p.peek_punct('<') || p.peek_path_start() ||
         p.peek_keyword("true") || p.peek_keyword("false") ||
         (p.peek_keyword("const") && p.peek_group(Delim::Brace, 1));
}

// `ref`? `mut`? ident into a new PatIdent (no subpattern).
Result<NodeId> parse_binding(Parser& p) {
  NodeId n = p.tree().new_node(NodeKind::PatIdent);
  if (p.peek_keyword("ref")) p.bump_into(n);
  if (p.peek_keyword("mut")) p.bump_into(n);
  TRY(p.expect_ident(n, true));  // `self` binds (parse_path_pat)
  return n;
}

// `@` subpattern of a binding, when present.
Status parse_opt_subpattern(Parser& p, NodeId ident) {
  if (!p.peek_punct('@')) return {};
  p.bump_into(ident);
  // No bare alternatives here: `x @ a | b` groups as `(x @ a) | b`, and binding both needs `x @ (a
  // | b)`.
  ASSIGN_OR_RETURN(NodeId sub, p.parse_pat_no_top_alt());
  p.add_node(ident, sub);
  return {};
}

// Elements of a parenthesized or bracketed pattern list, into owner.
Status parse_pat_list(Parser& in, Parser& outer, NodeId owner) {
  // The caller opens and closes the group. Commas go into owner next to the patterns, and
  // parse_paren_pat depends on that when it counts children.
  while (!in.at_end()) {
    ASSIGN_OR_RETURN(NodeId pat, in.parse_pat());
    outer.add_node(owner, pat);
    if (in.at_end()) break;
    if (!in.peek_punct(',')) return in.error_here("expected `,`");
    in.bump_into(owner);
  }
  return {};
}

// { FieldPat ,-list ( Attr* `..` )? } into a PatStruct.
[[gnu::noinline]] Status parse_struct_fields(Parser& p, NodeId st) {
  Tree& t = p.tree();
  ASSIGN_OR_RETURN(Parser in, p.open_group(st, Delim::Brace));
  while (!in.at_end()) {
    // Attributes come before it is known whether a field or `..` follows, so they are collected in
    // a new FieldPat. If `..` follows, that node is never attached.
    NodeId field = t.new_node(NodeKind::FieldPat);
    TRY(in.parse_outer_attrs(field));
    if (in.peek_puncts("..")) {
      // The rest marker: its attributes belong to the struct pattern.
      for (const Child& c : t.node(field).children) t.node(st).children.push_back(c);
      in.bump_into(st);
      in.bump_into(st);
      break;
    }
    // The long form takes a name or a tuple index, as in `x: p` or `0: p`, and the two bumps
    // consume the name and the colon.
    if ((in.peek_ident() || in.peek_literal()) && in.peek_punct(':', 1) &&
        !in.peek_puncts_at(1, "::")) {
      in.bump_into(field);
      in.bump_into(field);
      ASSIGN_OR_RETURN(NodeId pat, in.parse_pat());
      p.add_node(field, pat);
    } else {
      // The shorthand allows `ref` and `mut` but no subpattern: in `S { x @ 1 }` the `@` is left
      // over and fails the comma check.
      ASSIGN_OR_RETURN(NodeId binding, parse_binding(in));
      p.add_node(field, binding);
    }
    p.add_node(st, field);
    if (in.at_end()) break;
    if (!in.peek_punct(',')) return in.error_here("expected `,`");
    in.bump_into(st);
  }
  p.close_group(st, in);
  return {};
}

// What follows a path in a pattern: a macro, tuple struct, struct, range or
// plain path.
[[gnu::noinline]] Result<NodeId> parse_pat_after_path(Parser& p, NodeId qself, NodeId path) {
  Tree& t = p.tree();
  // A `!` counts as a macro call only with a delimited group right after it, and never after a
  // qualified self. The path ends up inside the MacroCall, not directly under PatMacro.
  if (!qself.valid() && p.peek_punct('!') &&
      (p.peek_group(Delim::Paren, 1) || p.peek_group(Delim::Bracket, 1) ||
       p.peek_group(Delim::Brace, 1))) {
    NodeId n = t.new_node(NodeKind::PatMacro);
    ASSIGN_OR_RETURN(NodeId call, p.parse_macro_call(path));
    p.add_node(n, call);
    return n;
  }
  // Every form below must begin with the qualified self, if there is one, and then the path.
  auto head = [&](NodeId n) {
    if (qself.valid()) p.add_node(n, qself);
    p.add_node(n, path);
  };
  if (p.peek_group(Delim::Paren)) {
    NodeId n = t.new_node(NodeKind::PatTupleStruct);
    head(n);
    ASSIGN_OR_RETURN(Parser in, p.open_group(n, Delim::Paren));
    TRY(parse_pat_list(in, p, n));
    p.close_group(n, in);
    return n;
  }
  if (p.peek_group(Delim::Brace)) {
    NodeId n = t.new_node(NodeKind::PatStruct);
    head(n);
    TRY(parse_struct_fields(p, n));
    return n;
  }
  // A range needs its start as an expression, so the path is wrapped as one before the operator is
  // looked for.
  NodeId expr = t.new_node(NodeKind::ExprPath);
  head(expr);
  if (at_range_op(p)) return p.parse_pat_range(expr);
  NodeId n = t.new_node(NodeKind::PatPath);
  // Without a range operator the PatPath takes over the same children, and the ExprPath stays out
  // of the result.
  t.node(n).children = t.node(expr).children;
  return n;
}

// `_` or `..`: a pattern of `n` tokens.
[[gnu::noinline]] Result<NodeId> parse_single_pat(Parser& p, NodeKind k, int n) {
  NodeId pat = p.tree().new_node(k);
  for (int i = 0; i < n; ++i) p.bump_into(pat);
  return pat;
}

// One `&` is taken per call, so `&&x` becomes a PatRef inside a PatRef. A `mut` here belongs to
// the reference; `&(mut x)` is how to reach a mutable binding.
[[gnu::noinline]] Result<NodeId> parse_ref_pat(Parser& p) {
  NodeId n = p.tree().new_node(NodeKind::PatRef);
  p.bump_into(n);
  if (p.peek_keyword("mut")) p.bump_into(n);
  ASSIGN_OR_RETURN(NodeId inner, p.parse_pat_no_top_alt());
  p.add_node(n, inner);
  return n;
}

// `(p)` is a parenthesized pattern; `()`, `(p,)`, `(p, q)` and `(..)` are tuples.
[[gnu::noinline]] Result<NodeId> parse_paren_pat(Parser& p) {
  Tree& t = p.tree();
  NodeId n = t.new_node(NodeKind::PatTuple);
  ASSIGN_OR_RETURN(Parser in, p.open_group(n, Delim::Paren));
  TRY(parse_pat_list(in, p, n));
  p.close_group(n, in);
  // Must come after close_group, because the count includes both delimiters. `(p)` has three
  // children, `()` has two and `(p,)` has four; `(..)` also has three, so the PatRest test keeps
  // it a tuple.
  const auto& kids = t.node(n).children;
  if (kids.size() == 3 && kids[1].is_node() && t.kind(kids[1].as_node()) != NodeKind::PatRest) {
    t.node(n).kind = NodeKind::PatParen;
  }
  return n;
}

[[gnu::noinline]] Result<NodeId> parse_slice_pat(Parser& p) {
  NodeId n = p.tree().new_node(NodeKind::PatSlice);
  ASSIGN_OR_RETURN(Parser in, p.open_group(n, Delim::Bracket));
  TRY(parse_pat_list(in, p, n));
  p.close_group(n, in);
  return n;
}

// A group without visible delimiters holds exactly one pattern. It is read with parse_pat, so an
// `a | b` inside stays together as a unit.
[[gnu::noinline]] Result<NodeId> parse_group_pat(Parser& p) {
  NodeId n = p.tree().new_node(NodeKind::PatGroup);
  ASSIGN_OR_RETURN(Parser in, p.open_group(n, Delim::None));
  ASSIGN_OR_RETURN(NodeId inner, in.parse_pat());
  p.add_node(n, inner);
  p.close_group(n, in);
  return n;
}

[[gnu::noinline]] Result<NodeId> parse_binding_pat(Parser& p) {
  ASSIGN_OR_RETURN(NodeId n, parse_binding(p));
  TRY(parse_opt_subpattern(p, n));
  return n;
}

// A literal, `-`literal, `true`/`false` or const block, alone or starting a range.
[[gnu::noinline]] Result<NodeId> parse_literal_pat(Parser& p) {
  // The function for range ends also reads the start. `1..=5` goes on to become a PatRange, while
  // `-1` alone becomes a PatLit around an ExprUnary.
  ASSIGN_OR_RETURN(NodeId e, p.parse_pat_range_end());
  if (at_range_op(p)) return p.parse_pat_range(e);
  NodeId n = p.tree().new_node(NodeKind::PatLit);
  p.add_node(n, e);
  return n;
}

[[gnu::noinline]] Result<NodeId> parse_qself_pat(Parser& p) {
  ASSIGN_OR_RETURN(NodeId q, p.parse_qself());
  // parse_qself checks for the `::` after `>` but leaves it in place, so it is taken here as the
  // leading `::` of the path.
  ASSIGN_OR_RETURN(NodeId path, p.parse_path(Parser::PathStyle::Expr));
  return parse_pat_after_path(p, q, path);
}

// A lone identifier binds a name (`x`, `x @ p`); anything path-like after
// it makes it a path. `Self`, `super`, `crate` alone are paths too.
[[gnu::noinline]] Result<NodeId> parse_path_pat(Parser& p) {
  const Tree& t = p.tree();
  // Looks one token past the identifier. `x..5` is not lone, so `x` becomes the start of a range
  // and not a binding.
  bool lone = p.peek_ident() && !p.peek_puncts_at(1, "::") && !p.peek_punct('!', 1) &&
              !p.peek_group(Delim::Paren, 1) && !p.peek_group(Delim::Brace, 1) &&
              !p.peek_puncts_at(1, "..");
  if (lone) {
    uint32_t i = p.peek_index();
    Str text = t.text_of(i);
    // A raw identifier such as `r#try` always binds, whatever its text, and so does a plain
    // `self`.
    if (t.tok(i).raw || !is_path_segment_keyword(text) || text == "self") return parse_binding_pat(p);
  }
  ASSIGN_OR_RETURN(NodeId path, p.parse_path(Parser::PathStyle::Expr));
  return parse_pat_after_path(p, NodeId{}, path);
}

}  // namespace

// Serves both ends of a range as well as single literals, and returns an expression node, not a
// pattern.
Result<NodeId> Parser::parse_pat_range_end() {
  Tree& t = tree();
  if (peek_literal()) {
    NodeId lit = t.new_node(NodeKind::ExprLit);
    bump_into(lit);
    return lit;
  }
  if (peek_punct('-')) {
    NodeId neg = t.new_node(NodeKind::ExprUnary);
    bump_into(neg);
    // Only a literal can be negated: `-1` is accepted, `-X` is an error.
    if (!peek_literal()) return error_here("expected literal");
    NodeId lit = t.new_node(NodeKind::ExprLit);
    bump_into(lit);
    add_node(neg, lit);
    return neg;
  }
  if (peek_keyword("const") && peek_group(Delim::Brace, 1)) {
    NodeId block = t.new_node(NodeKind::ExprBlock);
    bump_into(block);
    ASSIGN_OR_RETURN(NodeId b, parse_block());
    add_node(block, b);
    return block;
  }
  NodeId expr = t.new_node(NodeKind::ExprPath);
  if (peek_punct('<')) {
    ASSIGN_OR_RETURN(NodeId q, parse_qself());
    add_node(expr, q);
  } else if (!peek_path_start() && !peek_keyword("true") && !peek_keyword("false")) {
    return error_here("expected pattern");
  }
  ASSIGN_OR_RETURN(NodeId path, parse_path(PathStyle::Expr));
  add_node(expr, path);
  return expr;
}

// An invalid start means the range begins with its operator, as in `..=9`; the node then has no
// start child.
Result<NodeId> Parser::parse_pat_range(NodeId start) {
  NodeId n = tree().new_node(NodeKind::PatRange);
  if (start.valid()) add_node(n, start);
  // Has to be read before bump_range_op consumes the operator.
  bool inclusive = peek_puncts("..=") || peek_puncts("...");
  bump_range_op(*this, n);
  // `a..` has no end; `..=b` and `a...b` must have one.
  if (inclusive || at_range_end_start(*this)) {
    ASSIGN_OR_RETURN(NodeId end, parse_pat_range_end());
    add_node(n, end);
  }
  return n;
}

// A PatOr is made only when a `|` is present, so a single pattern comes back unwrapped.
Result<NodeId> Parser::parse_pat() {
  if (!at_alt_bar(*this)) {
    ASSIGN_OR_RETURN(NodeId first, parse_pat_no_top_alt());
    if (!at_alt_bar(*this)) return first;
    NodeId alt = tree().new_node(NodeKind::PatOr);
    add_node(alt, first);
    TRY(parse_pat_alternatives(alt));
    return alt;
  }
  // A leading `|` makes a PatOr even with one alternative, to hold the `|`.
  NodeId alt = tree().new_node(NodeKind::PatOr);
  bump_into(alt);
  ASSIGN_OR_RETURN(NodeId first, parse_pat_no_top_alt());
  add_node(alt, first);
  TRY(parse_pat_alternatives(alt));
  return alt;
}

// Appends to the given node instead of nesting, so `a | b | c` is one PatOr with three patterns
// and two bars. A `|` with nothing after it fails in parse_pat_no_top_alt.
Status Parser::parse_pat_alternatives(NodeId alt) {
  while (at_alt_bar(*this)) {
    bump_into(alt);
    ASSIGN_OR_RETURN(NodeId next, parse_pat_no_top_alt());
    add_node(alt, next);
  }
  return {};
}

// Each form of pattern has its own function, kept out of line (noinline): a
// nested pattern recurses through the dispatch and one form's frame only.
Result<NodeId> Parser::parse_pat_no_top_alt() {
  DepthGuard guard(*this, Nest::Pattern);
  if (!guard.ok()) return guard.error();
  if (peek_keyword("_")) return parse_single_pat(*this, NodeKind::PatWild, 1);
  if (peek_puncts("..=") || peek_puncts("...")) return parse_pat_range(NodeId{});
  if (peek_puncts("..")) {
    Parser after(*this);
    after.bump();
    after.bump();
    if (at_range_end_start(after)) return parse_pat_range(NodeId{});
    return parse_single_pat(*this, NodeKind::PatRest, 2);
  }
  if (peek_punct('&')) return parse_ref_pat(*this);
  if (peek_group(Delim::Paren)) return parse_paren_pat(*this);
  if (peek_group(Delim::Bracket)) return parse_slice_pat(*this);
  if (peek_group(Delim::None)) return parse_group_pat(*this);
  if ((peek_keyword("ref") && !peek_single_colon(1)) || (peek_keyword("mut") && peek_ident(1))) {
    return parse_binding_pat(*this);
  }
  if (peek_literal() || peek_punct('-') || peek_keyword("true") || peek_keyword("false") ||
      (peek_keyword("const") && peek_group(Delim::Brace, 1))) {
    return parse_literal_pat(*this);
  }
  if (peek_punct('<')) return parse_qself_pat(*this);
  if (peek_path_start()) return parse_path_pat(*this);
  // A reserved word before a type (`fn f(let: u8)`): the compiler takes it
  // for the name it reports it in place of.
  if (peek_ident() && peek_single_colon(1)) {
    NodeId n = tree().new_node(NodeKind::PatIdent);
    TRY(expect_ident(n));
    return n;
  }
  return error_here("expected pattern");
}

}  // namespace tamblet
