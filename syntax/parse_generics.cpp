// Generic parameters, where clauses, bounds, `for<…>` binders, return types.
#include "syntax/parser.h"

namespace tamblet {

namespace {

// One generic parameter, its attributes included.
Result<NodeId> parse_generic_param(Parser& p) {
  Tree& t = p.tree();
  // The node exists before its kind is known because attributes come first and need a parent. It
  // starts as TypeParam, and the lifetime and const branches change the kind in place.
  NodeId param = t.new_node(NodeKind::TypeParam);
  TRY(p.parse_outer_attrs(param));
  if (p.peek_lifetime()) {
    t.node(param).kind = NodeKind::LifetimeParam;
    ASSIGN_OR_RETURN(NodeId lt, p.parse_lifetime());
    p.add_node(param, lt);
    if (p.peek_single_colon()) {
      p.bump_into(param);
      ASSIGN_OR_RETURN(NodeId b, p.parse_bounds());
      p.add_node(param, b);
    }
    return param;
  }
  // `const` opens this branch only with an identifier after it. The type after `:` is required,
  // the default after `=` is not.
  if (p.peek_keyword("const") && p.peek_ident(1)) {
    t.node(param).kind = NodeKind::ConstParam;
    p.bump_into(param);
    TRY(p.expect_ident(param));
    TRY(p.expect_puncts(param, ":"));
    ASSIGN_OR_RETURN(NodeId ty, p.parse_type());
    p.add_node(param, ty);
    if (p.peek_punct('=')) {
      p.bump_into(param);
      ASSIGN_OR_RETURN(NodeId e, p.parse_const_arg());
      p.add_node(param, e);
    }
    return param;
  }
  Lookahead look(p);
  // Lifetimes returned above and the cursor has not moved since, so the second ask cannot succeed
  // here. It is made so that the error can name both choices.
  if (!look.ask(p.peek_ident(), "identifier") && !look.ask(p.peek_lifetime(), "lifetime")) {
    return look.error();
  }
  TRY(p.expect_ident(param));
  if (p.peek_single_colon()) {
    p.bump_into(param);
    ASSIGN_OR_RETURN(NodeId b, p.parse_bounds());
    p.add_node(param, b);
  }
  if (p.peek_punct('=')) {
    p.bump_into(param);
    ASSIGN_OR_RETURN(NodeId ty, p.parse_type());
    p.add_node(param, ty);
  }
  return param;
}

// `<` params `>` into owner (Generics or ForBinder).
Status parse_param_list(Parser& p, NodeId owner) {
  TRY(p.expect_puncts(owner, "<"));
  // Testing for `>` before each parameter admits an empty list and a trailing comma. For `<T,>`, T
  // is added, the `,` is bumped, and the loop test then sees `>` and stops.
  while (!p.peek_punct('>')) {
    ASSIGN_OR_RETURN(NodeId param, parse_generic_param(p));
    p.add_node(owner, param);
    if (p.peek_punct('>')) break;
    Lookahead look(p);
    // `>` has already left the loop, so past this check the token is a `,`. Asking for `>` only
    // serves the error.
    if (!look.punct(",") && !look.punct(">")) return look.error();
    p.bump_into(owner);
  }
  // Takes a single `>`, so in `for<T: for<U> Tr<U>>` the last `>` is still there for the outer
  // list.
  p.bump_into(owner);
  return {};
}

// What can start one bound of a bound list.
bool at_bound_start(const Parser& p) {
  if (p.peek_lifetime() || p.peek_punct('?') || p.peek_punct('~') || p.peek_puncts("::") ||
      p.peek_group(Delim::Paren) || p.peek_group(Delim::Bracket) || p.peek_group(Delim::None)) {
    return true;
  }
  if (p.peek_punct('!')) return p.peek_path_start(1);
  // `for` and `use` count only before `<`. Returning here keeps a bare `for` from reaching the
  // path test at the end.
  if (p.peek_keyword("for")) return p.peek_punct('<', 1);
  if (p.peek_keyword("use")) return p.peek_punct('<', 1);
  if (p.peek_keyword("const")) return true;
  return p.peek_path_start();
}

// `?`, `!`, `~const`, `const`, `async`, `[const]`: the modifiers of a trait
// bound (most of them unstable, kept as plain tokens).
void parse_bound_modifiers(Parser& p, NodeId bound) {
  // Modifiers are taken in any order and number. Each round either consumes tokens or returns, so
  // the loop ends.
  for (;;) {
    if (p.peek_punct('?') || (p.peek_punct('!') && p.peek_path_start(1))) {
      p.bump_into(bound);
    } else if (p.peek_punct('~') && p.peek_keyword("const", 1)) {
      p.bump_into(bound);
      p.bump_into(bound);
    } else if (p.peek_keyword("const") || (p.peek_keyword("async") && !p.peek_puncts_at(1, "::"))) {
      // `async` before `::` is not taken, which leaves it to the path parser as a first segment.
      p.bump_into(bound);
    } else if (p.peek_group(Delim::Bracket)) {
      // The bracket group is taken whole, without a look at what it holds.
      p.bump_tree_into(bound);
    } else {
      return;
    }
  }
}

// Binder, modifiers and path of a trait bound, into bound. A binder parsed
// before the caller knew it was looking at a bound comes in as `binder`.
Status parse_trait_bound_body(Parser& p, NodeId bound, NodeId binder) {
  // A bound gets at most one binder, from the caller, before the modifiers or after them: `for<'a>
  // ?Tr<'a>` and `?for<'a> Tr<'a>` both pass. has_binder closes the later places once one is
  // filled.
  bool has_binder = binder.valid();
  if (has_binder) p.add_node(bound, binder);
  if (!has_binder && p.peek_keyword("for") && p.peek_punct('<', 1)) {
    ASSIGN_OR_RETURN(NodeId b, p.parse_for_binder());
    p.add_node(bound, b);
    has_binder = true;
  }
  parse_bound_modifiers(p, bound);
  if (!has_binder && p.peek_keyword("for") && p.peek_punct('<', 1)) {
    ASSIGN_OR_RETURN(NodeId b, p.parse_for_binder());
    p.add_node(bound, b);
  }
  ASSIGN_OR_RETURN(NodeId path, p.parse_path(Parser::PathStyle::Type));
  p.add_node(bound, path);
  return {};
}

}  // namespace

Result<NodeId> Parser::parse_generics() {
  NodeId g = tree().new_node(NodeKind::Generics);
  TRY(parse_param_list(*this, g));
  return g;
}

Status Parser::parse_opt_generics(NodeId owner) {
  if (!peek_punct('<')) return {};
  ASSIGN_OR_RETURN(NodeId g, parse_generics());
  add_node(owner, g);
  return {};
}

Result<NodeId> Parser::parse_for_binder() {
  // Binders nest without a type in between (`for<T: for<U> Tr<U>>`).
  DepthGuard guard(*this, Nest::Binder);
  // The guard stays in scope while the parameters are read, since their bounds can lead back into
  // this method.
  if (!guard.ok()) return guard.error();
  NodeId b = tree().new_node(NodeKind::ForBinder);
  TRY(expect_keyword(b, "for"));
  TRY(parse_param_list(*this, b));
  return b;
}

Status Parser::parse_opt_where_clause(NodeId owner) {
  if (!peek_keyword("where")) return {};
  NodeId w = tree().new_node(NodeKind::WhereClause);
  bump_into(w);
  // Predicates may be absent, and a trailing `,` is fine: the next round finds no lifetime or type
  // start and leaves. What follows, such as `{` or `;`, is the caller's to check.
  for (;;) {
    if (peek_lifetime()) {
      NodeId pred = tree().new_node(NodeKind::PredLifetime);
      ASSIGN_OR_RETURN(NodeId lt, parse_lifetime());
      add_node(pred, lt);
      TRY(expect_puncts(pred, ":"));
      ASSIGN_OR_RETURN(NodeId b, parse_bounds());
      add_node(pred, b);
      add_node(w, pred);
    } else if (peek_type_start()) {
      NodeId pred = tree().new_node(NodeKind::PredType);
      // A binder here becomes a child of the predicate, ahead of the type, so it covers both the
      // type and its bounds.
      if (peek_keyword("for") && peek_punct('<', 1)) {
        ASSIGN_OR_RETURN(NodeId binder, parse_for_binder());
        add_node(pred, binder);
      }
      ASSIGN_OR_RETURN(NodeId ty, parse_type());
      add_node(pred, ty);
      if (!peek_single_colon()) return error_here("expected `:`");
      bump_into(pred);
      ASSIGN_OR_RETURN(NodeId b, parse_bounds());
      add_node(pred, b);
      add_node(w, pred);
    } else {
      break;
    }
    if (!peek_punct(',')) break;
    bump_into(w);
  }
  // The clause joins owner only once it has been read in full. A lone `where` still leaves a
  // WhereClause node.
  add_node(owner, w);
  return {};
}

Result<NodeId> Parser::parse_bounds(bool allow_plus) {
  NodeId b = tree().new_node(NodeKind::Bounds);
  TRY(parse_bounds_rest(b, allow_plus));
  return b;
}

// Appends to a node the caller already made. Having no bound at all is a success, so `T:` parses
// with an empty Bounds.
Status Parser::parse_bounds_rest(NodeId bounds, bool allow_plus) {
  while (at_bound_start(*this)) {
    if (peek_lifetime()) {
      ASSIGN_OR_RETURN(NodeId lt, parse_lifetime());
      add_node(bounds, lt);
    } else if (peek_keyword("use") && peek_punct('<', 1)) {
      NodeId u = tree().new_node(NodeKind::UseBound);
      // Two tokens, `use` and `<`. The loop then follows the same comma rules as parse_param_list.
      bump_into(u);
      bump_into(u);
      while (!peek_punct('>')) {
        if (peek_lifetime()) {
          ASSIGN_OR_RETURN(NodeId lt, parse_lifetime());
          add_node(u, lt);
        } else {
          Lookahead look(*this);
          if (!look.ask(peek_ident(), "identifier") && !look.ask(peek_lifetime(), "lifetime")) {
            return look.error();
          }
          bump_into(u);
        }
        if (peek_punct('>')) break;
        Lookahead look(*this);
        if (!look.punct(",") && !look.punct(">")) return look.error();
        bump_into(u);
      }
      bump_into(u);
      add_node(bounds, u);
    } else {
      ASSIGN_OR_RETURN(NodeId tb, parse_trait_bound());
      add_node(bounds, tb);
    }
    // Without allow_plus the list ends after one bound and a `+` stays unread. With it, a trailing
    // `+` is accepted, because the loop test then fails quietly.
    if (!allow_plus || !peek_punct('+')) break;
    bump_into(bounds);
  }
  return {};
}

Result<NodeId> Parser::parse_trait_bound(NodeId binder) {
  NodeId tb = tree().new_node(NodeKind::TraitBound);
  // `(Bound)`, or a macro's path fragment in its invisible group.
  Delim d = peek_group(Delim::Paren) ? Delim::Paren : Delim::None;
  // A group is opened only when no binder was passed in. With one, the binder is added to the
  // bound first and parsing goes on at the cursor.
  if (!binder.valid() && (peek_group(Delim::Paren) || peek_group(Delim::None))) {
    ASSIGN_OR_RETURN(Parser in, open_group(tb, d));
    TRY(parse_trait_bound_body(in, tb, NodeId{}));
    close_group(tb, in);
    return tb;
  }
  TRY(parse_trait_bound_body(*this, tb, binder));
  return tb;
}

Result<NodeId> Parser::parse_return_type() {
  NodeId r = tree().new_node(NodeKind::ReturnType);
  TRY(expect_puncts(r, "->"));
  ASSIGN_OR_RETURN(NodeId ty, parse_type());
  add_node(r, ty);
  return r;
}

// Differs from parse_return_type only in reading the type with parse_type_no_bounds.
Result<NodeId> Parser::parse_return_type_no_plus() {
  NodeId r = tree().new_node(NodeKind::ReturnType);
  TRY(expect_puncts(r, "->"));
  ASSIGN_OR_RETURN(NodeId ty, parse_type_no_bounds());
  add_node(r, ty);
  return r;
}

Status Parser::parse_opt_return_type(NodeId owner) {
  // Without `->` this succeeds and leaves owner unchanged, so callers tell the cases apart by
  // whether a ReturnType child exists.
  if (!peek_puncts("->")) return {};
  ASSIGN_OR_RETURN(NodeId r, parse_return_type());
  add_node(owner, r);
  return {};
}

}  // namespace tamblet
