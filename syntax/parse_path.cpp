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
  for (std::string_view kw : {"for", "impl", "dyn", "fn", "unsafe", "extern", "_"}) {
    if (peek_keyword(kw)) return true;
  }
  return false;
}

bool Parser::peek_const_arg_start() const {
  return peek_literal() || peek_punct('-') || peek_group(Delim::Brace) ||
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
  TRY(expect_ident(seg));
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

Result<NodeId> Parser::parse_generic_arg() {
  NodeId arg = tree().new_node(NodeKind::GenericArg);
  // `'a + Trait` is a bare trait object, not a lifetime argument.
  if (peek_lifetime() && !peek_punct('+', 2)) {
    ASSIGN_OR_RETURN(NodeId lt, parse_lifetime());
    add_node(arg, lt);
    return arg;
  }
  if (peek_const_arg_start()) {
    ASSIGN_OR_RETURN(NodeId e, parse_const_arg());
    add_node(arg, e);
    return arg;
  }
  if (peek_ident() && !peek_type_keyword() && (at_single_eq(*this, 1) || at_single_colon(*this, 1) ||
                       (peek_punct('<', 1) && !peek_puncts_at(1, "<=")))) {
    // `Item = T`, `N = 3`, `Item: Bound`, or with generic arguments of its
    // own (`Item<'a> = T`). A plain type path `Vec<T>` starts the same way,
    // so the segment is parsed once and then either becomes the associated
    // item's name or the first segment of a type.
    ASSIGN_OR_RETURN(NodeId seg, parse_path_segment(PathStyle::Type));
    if (at_single_eq(*this, 0) || at_single_colon(*this, 0)) {
      bool constraint = peek_punct(':');
      bool is_const = !constraint && [&] {
        Parser after(*this);
        after.bump();
        return after.peek_const_arg_start();
      }();
      NodeId assoc = tree().new_node(constraint ? NodeKind::AssocConstraint
                                     : is_const ? NodeKind::AssocConst
                                                : NodeKind::AssocType);
      tree().node(assoc).children = tree().node(seg).children;
      bump_into(assoc);
      if (constraint) {
        ASSIGN_OR_RETURN(NodeId b, parse_bounds());
        add_node(assoc, b);
      } else if (is_const) {
        ASSIGN_OR_RETURN(NodeId e, parse_const_arg());
        add_node(assoc, e);
      } else {
        ASSIGN_OR_RETURN(NodeId ty, parse_type());
        add_node(assoc, ty);
      }
      add_node(arg, assoc);
      return arg;
    }
    NodeId path = tree().new_node(NodeKind::Path);
    add_node(path, seg);
    TRY(parse_path_rest(path, PathStyle::Type));
    ASSIGN_OR_RETURN(NodeId ty, parse_type_after_path(NodeId{}, path, true));
    add_node(arg, ty);
    return arg;
  }
  ASSIGN_OR_RETURN(NodeId ty, parse_type());
  add_node(arg, ty);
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
