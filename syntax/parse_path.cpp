// Paths, generic arguments, qualified selves, lifetimes and macro calls.
#include "syntax/parser.h"

namespace tamblet {

namespace {

// `<` opening generic arguments in a type path. `<=` is a comparison after a
// cast (`x as u8 <= y`), not arguments.
bool at_args_open(const Parser& p) {
  return p.peek_punct('<') && !p.peek_puncts("<=");
}

// A single `:` (not the first half of `::`) at n token trees ahead.
bool at_single_colon(const Parser& p, int n) {
  return p.peek_punct(':', n) && !p.peek_puncts_at(n, "::");
}

// A single `=` (not `==`) at n token trees ahead.
bool at_single_eq(const Parser& p, int n) {
  return p.peek_punct('=', n) && !p.peek_puncts_at(n, "==") && !p.peek_puncts_at(n, "=>");
}

}  // namespace

bool Parser::peek_type_keyword() const {
  static constexpr Str kTypeKeywords[] = {"for", "impl", "dyn", "fn", "unsafe", "extern", "_"};
  for (Str kw : kTypeKeywords) {
    if (peek_keyword(kw)) return true;
  }
  return false;
}

bool Parser::peek_const_arg_start() const {
  return peek_literal() || peek_punct('-') || peek_block() ||
         peek_keyword("true") || peek_keyword("false");
}

Result<NodeId> Parser::parse_path(PathStyle style) {
  NodeId path = tree().new_node(NodeKind::Path);
  if (peek_puncts("::")) {
    bump_into(path);
    bump_into(path);
  }
  ASSIGN_OR_RETURN(NodeId seg, parse_path_segment(style));
  add_node(path, seg);
  TRY(parse_path_rest(path, style));
  return path;
}

Status Parser::parse_path_rest(NodeId path, PathStyle style) {
  while (peek_puncts("::") && peek_ident(2)) {
    bump_into(path);
    bump_into(path);
    ASSIGN_OR_RETURN(NodeId seg, parse_path_segment(style));
    add_node(path, seg);
  }
  return {};
}

Result<NodeId> Parser::parse_path_segment(PathStyle style) {
  NodeId seg = tree().new_node(NodeKind::PathSegment);
  // `true` and `false` are paths of one segment to this grammar (ExprPath).
  if (peek_keyword("true") || peek_keyword("false")) {
    bump_into(seg);
  } else {
    TRY(expect_ident(seg, true));
  }
  if (style == PathStyle::Mod) return seg;
  bool turbofish = peek_puncts("::") && peek_punct('<', 2);
  if (turbofish || (style == PathStyle::Type && at_args_open(*this))) {
    if (turbofish) {
      bump_into(seg);
      bump_into(seg);
    }
    ASSIGN_OR_RETURN(NodeId args, parse_generic_args());
    add_node(seg, args);
  } else if (style == PathStyle::Type && peek_group(Delim::Paren)) {
    ASSIGN_OR_RETURN(NodeId args, parse_paren_args());
    add_node(seg, args);
  }
  return seg;
}

Result<NodeId> Parser::parse_paren_args() {
  NodeId args = tree().new_node(NodeKind::ParenArgs);
  ASSIGN_OR_RETURN(Parser in, open_group(args, Delim::Paren));
  while (!in.at_end()) {
    ASSIGN_OR_RETURN(NodeId ty, in.parse_type());
    add_node(args, ty);
    if (in.at_end()) break;
    if (!in.peek_punct(',')) return in.error_here("expected `,`");
    in.bump_into(args);
  }
  close_group(args, in);
  // `Fn() -> A + Send`: the `+` belongs to the surrounding bound list.
  if (peek_puncts("->")) {
    ASSIGN_OR_RETURN(NodeId ret, parse_return_type_no_plus());
    add_node(args, ret);
  }
  return args;
}

Result<NodeId> Parser::parse_generic_args() {
  NodeId args = tree().new_node(NodeKind::GenericArgs);
  TRY(expect_puncts(args, "<"));
  while (!peek_punct('>')) {
    ASSIGN_OR_RETURN(NodeId arg, parse_generic_arg());
    add_node(args, arg);
    if (peek_punct('>')) break;
    Lookahead look(*this);
    if (!look.punct(",") && !look.punct(">")) return look.error();
    bump_into(args);
  }
  bump_into(args);
  return args;
}

namespace {

// The value of `Name =` or `Name:` in generic arguments, into an associated
// item node that already holds the name (and its own generic arguments).
[[gnu::noinline]] Result<NodeId> parse_assoc_arg(Parser& p, NodeId seg) {
  Tree& t = p.tree();
  bool constraint = p.peek_punct(':');
  bool is_const = false;
  if (!constraint) {
    Parser after(p);
    after.bump();
    is_const = after.peek_const_arg_start();
  }
  NodeId assoc = t.new_node(constraint ? NodeKind::AssocConstraint
                            : is_const ? NodeKind::AssocConst
                                       : NodeKind::AssocType);
  t.node(assoc).children = t.node(seg).children;
  p.bump_into(assoc);
  Result<NodeId> value = constraint ? p.parse_bounds() : is_const ? p.parse_const_arg() : p.parse_type();
  if (!value.ok()) return value.take_error();
  p.add_node(assoc, *value);
  return assoc;
}

// `Name = …`, `Name: …`, `Name<…> = …` or a type path that starts like
// them (`Vec<T>`). The segment is parsed once and then either names the
// associated item or starts the type. Its own arguments nest like a type's;
// what follows it has depth guards of its own.
[[gnu::noinline]] Result<NodeId> parse_named_arg(Parser& p) {
  NodeId seg;
  {
    Parser::DepthGuard guard(p, Nest::GenericArgument);
    if (!guard.ok()) return guard.error();
    ASSIGN_OR_RETURN(seg, p.parse_path_segment(Parser::PathStyle::Type));
  }
  if (at_single_eq(p, 0) || at_single_colon(p, 0)) return parse_assoc_arg(p, seg);
  NodeId path = p.tree().new_node(NodeKind::Path);
  p.add_node(path, seg);
  TRY(p.parse_path_rest(path, Parser::PathStyle::Type));
  return p.parse_type_after_path(NodeId{}, path, true);
}

}  // namespace

Result<NodeId> Parser::parse_generic_arg() {
  NodeId arg = tree().new_node(NodeKind::GenericArg);
  Result<NodeId> value = NodeId{};
  if (peek_lifetime() && !peek_punct('+', lifetime_width())) {
    // (`'a + Trait` is a bare trait object, not a lifetime argument.)
    value = parse_lifetime();
  } else if (peek_const_arg_start()) {
    value = parse_const_arg();
  } else if (peek_ident() && !peek_type_keyword() &&
             (at_single_eq(*this, 1) || at_single_colon(*this, 1) ||
              (peek_punct('<', 1) && !peek_puncts_at(1, "<=")))) {
    value = parse_named_arg(*this);
  } else {
    value = parse_type();
  }
  if (!value.ok()) return value.take_error();
  add_node(arg, *value);
  return arg;
}

Result<NodeId> Parser::parse_qself() {
  NodeId q = tree().new_node(NodeKind::QSelf);
  TRY(expect_puncts(q, "<"));
  ASSIGN_OR_RETURN(NodeId ty, parse_type());
  add_node(q, ty);
  if (peek_keyword("as")) {
    bump_into(q);
    ASSIGN_OR_RETURN(NodeId trait, parse_path(PathStyle::Type));
    add_node(q, trait);
  }
  TRY(expect_puncts(q, ">"));
  if (!peek_puncts("::")) return error_here("expected `::`");
  return q;
}

Result<NodeId> Parser::parse_lifetime() {
  if (!peek_lifetime()) return error_here("expected lifetime");
  NodeId lt = tree().new_node(NodeKind::Lifetime);
  if (lifetime_width() == 1) {
    ASSIGN_OR_RETURN(Parser in, open_group(lt, Delim::None));
    in.bump_into(lt);
    in.bump_into(lt);
    close_group(lt, in);
    return lt;
  }
  bump_into(lt);
  bump_into(lt);
  return lt;
}

Result<NodeId> Parser::parse_macro_call(NodeId path) {
  NodeId call = tree().new_node(NodeKind::MacroCall);
  add_node(call, path);
  TRY(expect_puncts(call, "!"));
  // `macro_rules! name { … }` and other item macros that name something.
  if (peek_ident() && (peek_group(Delim::Paren, 1) || peek_group(Delim::Bracket, 1) ||
                       peek_group(Delim::Brace, 1))) {
    bump_into(call);
  }
  Lookahead look(*this);
  if (!look.ask(peek_group(Delim::Paren), "`(`") && !look.ask(peek_group(Delim::Bracket), "`[`") &&
      !look.ask(peek_group(Delim::Brace), "`{`")) {
    return look.error();
  }
  bump_tree_into(call);
  return call;
}

}  // namespace tamblet
