// Patterns.
#include "syntax/parser.h"

#include "syntax/keywords.h"

namespace tamblet {

namespace {

bool at_range_op(const Parser& p) { return p.peek_puncts(".."); }

// `..=`, `...` or `..`, into owner.
void bump_range_op(Parser& p, NodeId owner) {
  int n = (p.peek_puncts("..=") || p.peek_puncts("...")) ? 3 : 2;
  for (int i = 0; i < n; ++i) p.bump_into(owner);
}

// A single `|` that separates alternatives (not `||`, not `|=`).
bool at_alt_bar(const Parser& p) {
  return p.peek_punct('|') && !p.peek_puncts("||") && !p.peek_puncts("|=");
}

// What can start the end of a range pattern.
bool at_range_end_start(const Parser& p) {
  return p.peek_literal() || p.peek_punct('-') || p.peek_punct('<') || p.peek_path_start() ||
         p.peek_keyword("true") || p.peek_keyword("false") ||
         (p.peek_keyword("const") && p.peek_group(Delim::Brace, 1));
}

// `ref`? `mut`? ident into a new PatIdent (no subpattern).
Result<NodeId> parse_binding(Parser& p) {
  NodeId n = p.tree().new_node(NodeKind::PatIdent);
  if (p.peek_keyword("ref")) p.bump_into(n);
  if (p.peek_keyword("mut")) p.bump_into(n);
  TRY(p.expect_ident(n));
  return n;
}

// `@` subpattern of a binding, when present.
Status parse_opt_subpattern(Parser& p, NodeId ident) {
  if (!p.peek_punct('@')) return {};
  p.bump_into(ident);
  ASSIGN_OR_RETURN(NodeId sub, p.parse_pat_no_top_alt());
  p.add_node(ident, sub);
  return {};
}

// Elements of a parenthesized or bracketed pattern list, into owner.
Status parse_pat_list(Parser& in, Parser& outer, NodeId owner) {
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
Status parse_struct_fields(Parser& p, NodeId st) {
  Tree& t = p.tree();
  ASSIGN_OR_RETURN(Parser in, p.open_group(st, Delim::Brace));
  while (!in.at_end()) {
    NodeId field = t.new_node(NodeKind::FieldPat);
    TRY(in.parse_outer_attrs(field));
    if (in.peek_puncts("..")) {
      // The rest marker: its attributes belong to the struct pattern.
      for (const Child& c : t.node(field).children) t.node(st).children.push_back(c);
      in.bump_into(st);
      in.bump_into(st);
      break;
    }
    if ((in.peek_ident() || in.peek_literal()) && in.peek_punct(':', 1) &&
        !in.peek_puncts_at(1, "::")) {
      in.bump_into(field);
      in.bump_into(field);
      ASSIGN_OR_RETURN(NodeId pat, in.parse_pat());
      p.add_node(field, pat);
    } else {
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
Result<NodeId> parse_pat_after_path(Parser& p, NodeId qself, NodeId path) {
  Tree& t = p.tree();
  if (!qself.valid() && p.peek_punct('!') &&
      (p.peek_group(Delim::Paren, 1) || p.peek_group(Delim::Bracket, 1) ||
       p.peek_group(Delim::Brace, 1))) {
    NodeId n = t.new_node(NodeKind::PatMacro);
    ASSIGN_OR_RETURN(NodeId call, p.parse_macro_call(path));
    p.add_node(n, call);
    return n;
  }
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
  NodeId expr = t.new_node(NodeKind::ExprPath);
  head(expr);
  if (at_range_op(p)) return p.parse_pat_range(expr);
  NodeId n = t.new_node(NodeKind::PatPath);
  t.node(n).children = t.node(expr).children;
  return n;
}

}  // namespace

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

Result<NodeId> Parser::parse_pat_range(NodeId start) {
  NodeId n = tree().new_node(NodeKind::PatRange);
  if (start.valid()) add_node(n, start);
  bool inclusive = peek_puncts("..=") || peek_puncts("...");
  bump_range_op(*this, n);
  // `a..` has no end; `..=b` and `a...b` must have one.
  if (inclusive || at_range_end_start(*this)) {
    ASSIGN_OR_RETURN(NodeId end, parse_pat_range_end());
    add_node(n, end);
  }
  return n;
}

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

Status Parser::parse_pat_alternatives(NodeId alt) {
  while (at_alt_bar(*this)) {
    bump_into(alt);
    ASSIGN_OR_RETURN(NodeId next, parse_pat_no_top_alt());
    add_node(alt, next);
  }
  return {};
}

Result<NodeId> Parser::parse_pat_no_top_alt() {
  DepthGuard guard(*this);
  if (!guard.ok()) return guard.error();
  Tree& t = tree();
  if (peek_keyword("_")) {
    NodeId n = t.new_node(NodeKind::PatWild);
    bump_into(n);
    return n;
  }
  if (peek_puncts("..=") || peek_puncts("...")) return parse_pat_range(NodeId{});
  if (peek_puncts("..")) {
    Parser after(*this);
    after.bump();
    after.bump();
    if (at_range_end_start(after)) return parse_pat_range(NodeId{});
    NodeId n = t.new_node(NodeKind::PatRest);
    bump_into(n);
    bump_into(n);
    return n;
  }
  if (peek_punct('&')) {
    NodeId n = t.new_node(NodeKind::PatRef);
    bump_into(n);
    if (peek_keyword("mut")) bump_into(n);
    ASSIGN_OR_RETURN(NodeId inner, parse_pat_no_top_alt());
    add_node(n, inner);
    return n;
  }
  if (peek_group(Delim::Paren)) {
    NodeId n = t.new_node(NodeKind::PatTuple);
    ASSIGN_OR_RETURN(Parser in, open_group(n, Delim::Paren));
    TRY(parse_pat_list(in, *this, n));
    close_group(n, in);
    // `(p)` is a parenthesized pattern, but `(..)` is a tuple.
    const auto& kids = t.node(n).children;
    if (kids.size() == 3 && kids[1].is_node() && t.kind(kids[1].as_node()) != NodeKind::PatRest) {
      t.node(n).kind = NodeKind::PatParen;
    }
    return n;
  }
  if (peek_group(Delim::Bracket)) {
    NodeId n = t.new_node(NodeKind::PatSlice);
    ASSIGN_OR_RETURN(Parser in, open_group(n, Delim::Bracket));
    TRY(parse_pat_list(in, *this, n));
    close_group(n, in);
    return n;
  }
  if (peek_group(Delim::None)) {
    NodeId n = t.new_node(NodeKind::PatGroup);
    ASSIGN_OR_RETURN(Parser in, open_group(n, Delim::None));
    ASSIGN_OR_RETURN(NodeId inner, in.parse_pat());
    add_node(n, inner);
    close_group(n, in);
    return n;
  }
  if (peek_keyword("ref") || (peek_keyword("mut") && peek_ident(1))) {
    ASSIGN_OR_RETURN(NodeId n, parse_binding(*this));
    TRY(parse_opt_subpattern(*this, n));
    return n;
  }
  if (peek_literal() || peek_punct('-') || (peek_keyword("const") && peek_group(Delim::Brace, 1))) {
    ASSIGN_OR_RETURN(NodeId e, parse_pat_range_end());
    if (at_range_op(*this)) return parse_pat_range(e);
    NodeId n = t.new_node(NodeKind::PatLit);
    add_node(n, e);
    return n;
  }
  if (peek_keyword("true") || peek_keyword("false")) {
    NodeId e = t.new_node(NodeKind::ExprPath);
    ASSIGN_OR_RETURN(NodeId path, parse_path(PathStyle::Expr));
    add_node(e, path);
    if (at_range_op(*this)) return parse_pat_range(e);
    NodeId n = t.new_node(NodeKind::PatLit);
    add_node(n, e);
    return n;
  }
  if (peek_punct('<')) {
    ASSIGN_OR_RETURN(NodeId q, parse_qself());
    ASSIGN_OR_RETURN(NodeId path, parse_path(PathStyle::Expr));
    return parse_pat_after_path(*this, q, path);
  }
  if (peek_path_start()) {
    // A lone identifier binds a name (`x`, `x @ p`); anything path-like
    // after it makes it a path.
    bool lone = peek_ident() && !peek_puncts_at(1, "::") && !peek_punct('!', 1) &&
                !peek_group(Delim::Paren, 1) && !peek_group(Delim::Brace, 1) &&
                !peek_puncts_at(1, "..");
    std::string_view text = lone ? tree().text_of(peek_index()) : std::string_view();
    if (lone && (tree().tok(peek_index()).raw || !is_path_segment_keyword(text) || text == "self")) {
      ASSIGN_OR_RETURN(NodeId n, parse_binding(*this));
      TRY(parse_opt_subpattern(*this, n));
      return n;
    }
    ASSIGN_OR_RETURN(NodeId path, parse_path(PathStyle::Expr));
    return parse_pat_after_path(*this, NodeId{}, path);
  }
  return error_here("expected pattern");
}

}  // namespace tamblet
