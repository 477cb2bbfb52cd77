// Types.
#include "syntax/keywords.h"
#include "syntax/parser.h"

namespace tamblet {

namespace {

// `dyn` as the keyword of a trait object rather than a 2015 identifier:
// followed by something that can only start a bound.
bool at_dyn_keyword(const Parser& p) {
  // The word alone decides nothing, since `dyn` may also be an ordinary name. The token after it
  // settles the matter, and a false answer lets parse_type_impl go on to try `dyn` as the start of
  // a path.
  if (!p.peek_keyword("dyn")) return false;
  if (p.peek_lifetime(1) || p.peek_punct('?', 1) || p.peek_punct('~', 1) ||
      p.peek_group(Delim::Paren, 1) || p.peek_group(Delim::Bracket, 1) || p.peek_punct('!', 1)) {
    return true;
  }
  // `for` starts a bound only together with its binder, so `dyn for<'a> Tr<'a>` passes and `dyn
  // for` without a `<` does not.
  if (p.peek_keyword("for", 1)) return p.peek_punct('<', 2);
  if (p.peek_keyword("const", 1) || p.peek_keyword("async", 1)) return true;
  // `dyn::x` and `dyn<T>` are paths in 2015 code.
  return p.peek_ident(1) && p.peek_path_start(1);
}

// `unsafe` and `extern` count before any `fn` is seen, so `extern "C" u8` is committed to
// parse_fn_pointer and fails there with "expected `fn`".
bool at_fn_pointer(const Parser& p) {
  return p.peek_keyword("fn") || p.peek_keyword("unsafe") || p.peek_keyword("extern");
}

// A bare trait object whose first bound is `first`: `Trait + Send` (2015).
[[gnu::noinline]] Result<NodeId> finish_bare_trait_object(Parser& p, NodeId first, bool allow_plus) {
  NodeId dyn = p.tree().new_node(NodeKind::TypeDyn);
  NodeId bounds = p.tree().new_node(NodeKind::Bounds);
  p.add_node(bounds, first);
  // When allow_plus is false the list ends at `first`, and the `+` stays at the cursor for whoever
  // called.
  if (allow_plus && p.peek_punct('+')) {
    p.bump_into(bounds);
    TRY(p.parse_bounds_rest(bounds, true));
  }
  p.add_node(dyn, bounds);
  return dyn;
}

// One argument of a fn pointer type, or its variadic `...`.
[[gnu::noinline]] Result<NodeId> parse_fn_ptr_arg(Parser& p) {
  Tree& t = p.tree();
  NodeId arg = t.new_node(NodeKind::FnPtrArg);
  TRY(p.parse_outer_attrs(arg));
  // The `::` test keeps `fn(a::B)` from reading `a` as an argument name. An identifier token may
  // also be `_`, so `_: T` counts as named.
  bool named = p.peek_ident() && p.peek_punct(':', 1) && !p.peek_puncts_at(1, "::");
  if (named && p.peek_puncts_at(2, "...")) {
    // `name: ...`: the name becomes the pattern of the variadic.
    t.node(arg).kind = NodeKind::Variadic;
    NodeId pat = t.new_node(p.peek_keyword("_") ? NodeKind::PatWild : NodeKind::PatIdent);
    p.bump_into(pat);
    p.add_node(arg, pat);
    p.bump_into(arg);
    TRY(p.expect_puncts(arg, "..."));
    return arg;
  }
  if (p.peek_puncts("...")) {
    // The node changes kind in place because the attributes read above already belong to it.
    t.node(arg).kind = NodeKind::Variadic;
    TRY(p.expect_puncts(arg, "..."));
    return arg;
  }
  if (named) {
    // The name and its `:` become plain tokens of the argument here, with no pattern node around
    // the name as there is in the variadic case.
    p.bump_into(arg);
    p.bump_into(arg);
  }
  ASSIGN_OR_RETURN(NodeId ty, p.parse_type());
  p.add_node(arg, ty);
  return arg;
}

// `unsafe`? Abi? `fn` ( args ) ReturnType? after an optional binder.
[[gnu::noinline]] Result<NodeId> parse_fn_pointer(Parser& p, NodeId binder) {
  NodeId f = p.tree().new_node(NodeKind::TypeFn);
  // Children are kept in source order, so the binder has to go in before `unsafe`, the ABI and
  // `fn`.
  if (binder.valid()) p.add_node(f, binder);
  if (p.peek_keyword("unsafe")) p.bump_into(f);
  TRY(p.parse_opt_abi(f));
  TRY(p.expect_keyword(f, "fn"));
  ASSIGN_OR_RETURN(Parser in, p.open_group(f, Delim::Paren));
  while (!in.at_end()) {
    ASSIGN_OR_RETURN(NodeId arg, parse_fn_ptr_arg(in));
    p.add_node(f, arg);
    // Both exits are needed: this one ends `fn(A, B)` after its last argument, and the loop
    // condition ends `fn(A, B,)` after the trailing comma.
    if (in.at_end()) break;
    if (!in.peek_punct(',')) return in.error_here("expected `,`");
    in.bump_into(f);
  }
  p.close_group(f, in);
  if (p.peek_puncts("->")) {
    ASSIGN_OR_RETURN(NodeId ret, p.parse_return_type_no_plus());
    p.add_node(f, ret);
  }
  return f;
}

// ( ), ( T ), ( T, … ); `(Trait) + Send` is a bare trait object.
[[gnu::noinline]] Result<NodeId> parse_paren_type(Parser& p, bool allow_plus) {
  Tree& t = p.tree();
  // The node starts as a tuple and is renamed only for one type without a comma: `()` and `(T,)`
  // stay TypeTuple, while `(T)` becomes TypeParen.
  NodeId n = t.new_node(NodeKind::TypeTuple);
  ASSIGN_OR_RETURN(Parser in, p.open_group(n, Delim::Paren));
  if (in.at_end()) {
    p.close_group(n, in);
    return n;
  }
  ASSIGN_OR_RETURN(NodeId first, in.parse_type());
  p.add_node(n, first);
  if (in.at_end()) {
    t.node(n).kind = NodeKind::TypeParen;
    p.close_group(n, in);
    // A TypePath with one child has no qualified self, because parse_type_after_path would have
    // put that in as a separate child. So `(<T as A>::B) + Send` is returned as a TypeParen with
    // the `+` unread.
    if (allow_plus && p.peek_punct('+') && t.kind(first) == NodeKind::TypePath &&
        t.node(first).children.size() == 1) {
      // The parenthesized path becomes a parenthesized trait bound.
      NodeId bound = t.new_node(NodeKind::TraitBound);
      // At this point n holds `(`, the type and `)` as children 0, 1 and 2, which is why
      // close_group must come first. The bound takes both parentheses and, between them, the Path
      // out of the TypePath.
      t.node(bound).children.assign_items(t.node(n).children[0], t.node(first).children[0], t.node(n).children[2]);
      return finish_bare_trait_object(p, bound, true);
    }
    return n;
  }
  for (;;) {
    if (!in.peek_punct(',')) return in.error_here("expected `,`");
    in.bump_into(n);
    if (in.at_end()) break;
    ASSIGN_OR_RETURN(NodeId ty, in.parse_type());
    p.add_node(n, ty);
    if (in.at_end()) break;
  }
  p.close_group(n, in);
  return n;
}

// The invisible delimiters bound the type, so a `+` inside them belongs to it even when the group
// stands where the caller forbids one, as after `&`.
[[gnu::noinline]] Result<NodeId> parse_group_type(Parser& p) {
  NodeId n = p.tree().new_node(NodeKind::TypeGroup);
  ASSIGN_OR_RETURN(Parser in, p.open_group(n, Delim::None));
  ASSIGN_OR_RETURN(NodeId ty, in.parse_type());
  p.add_node(n, ty);
  p.close_group(n, in);
  return n;
}

// [ T ] or [ T ; N ]
[[gnu::noinline]] Result<NodeId> parse_bracket_type(Parser& p) {
  NodeId n = p.tree().new_node(NodeKind::TypeSlice);
  ASSIGN_OR_RETURN(Parser in, p.open_group(n, Delim::Bracket));
  ASSIGN_OR_RETURN(NodeId elem, in.parse_type());
  p.add_node(n, elem);
  // Only the `;` tells an array from a slice: `[u8; 4]` turns into TypeArray with children `[`,
  // type, `;`, length and `]`.
  if (in.peek_punct(';')) {
    p.tree().node(n).kind = NodeKind::TypeArray;
    in.bump_into(n);
    ASSIGN_OR_RETURN(NodeId len, in.parse_expr());
    p.add_node(n, len);
  }
  p.close_group(n, in);
  return n;
}

// Takes the token at the cursor without checking it; parse_type_impl has already matched `!` or
// `_`.
[[gnu::noinline]] Result<NodeId> parse_single_token_type(Parser& p, NodeKind k) {
  NodeId n = p.tree().new_node(k);
  p.bump_into(n);
  return n;
}

[[gnu::noinline]] Result<NodeId> parse_ptr_type(Parser& p) {
  NodeId n = p.tree().new_node(NodeKind::TypePtr);
  p.bump_into(n);
  if (!p.peek_keyword("const") && !p.peek_keyword("mut")) {
    // Both words are known to be absent here. Asking again only records the misses, which gives
    // the message "expected `const` or `mut`".
    Lookahead look(p);
    look.keyword("const");
    look.keyword("mut");
    return look.error();
  }
  p.bump_into(n);
  ASSIGN_OR_RETURN(NodeId ty, p.parse_type_no_bounds());
  p.add_node(n, ty);
  return n;
}

[[gnu::noinline]] Result<NodeId> parse_ref_type(Parser& p) {
  NodeId n = p.tree().new_node(NodeKind::TypeRef);
  p.bump_into(n);
  if (p.peek_lifetime()) {
    ASSIGN_OR_RETURN(NodeId lt, p.parse_lifetime());
    p.add_node(n, lt);
  }
  if (p.peek_keyword("mut")) p.bump_into(n);
  // The referent is read without bounds, so in `&A + B` the type ends after `A` and the `+` is
  // left at the cursor.
  ASSIGN_OR_RETURN(NodeId ty, p.parse_type_no_bounds());
  p.add_node(n, ty);
  return n;
}

[[gnu::noinline]] Result<NodeId> parse_qself_type(Parser& p, bool allow_plus) {
  // parse_qself checks that `::` follows but does not consume it, so the path read next starts
  // with that `::` as its own leading tokens.
  ASSIGN_OR_RETURN(NodeId q, p.parse_qself());
  ASSIGN_OR_RETURN(NodeId path, p.parse_path(Parser::PathStyle::Type));
  return p.parse_type_after_path(q, path, allow_plus);
}

[[gnu::noinline]] Result<NodeId> parse_path_type(Parser& p, bool allow_plus) {
  ASSIGN_OR_RETURN(NodeId path, p.parse_path(Parser::PathStyle::Type));
  return p.parse_type_after_path(NodeId{}, path, allow_plus);
}

// `impl` Bounds, `dyn` Bounds, or (without a keyword) a bare trait object.
[[gnu::noinline]] Result<NodeId> parse_bounds_type(Parser& p, NodeKind k, bool keyword, bool allow_plus) {
  NodeId n = p.tree().new_node(k);
  // Without a keyword the cursor is already on the first bound, a lifetime or `?`, which
  // parse_bounds must see.
  if (keyword) p.bump_into(n);
  ASSIGN_OR_RETURN(NodeId b, p.parse_bounds(allow_plus));
  p.add_node(n, b);
  return n;
}

// The binder of a fn pointer, or of the first bound of a bare trait object.
[[gnu::noinline]] Result<NodeId> parse_binder_type(Parser& p, bool allow_plus) {
  // The binder comes before the token that decides its owner: `for<'a> fn(&'a u8)` hands it to the
  // fn pointer, `for<'a> Tr<'a>` to the trait bound.
  ASSIGN_OR_RETURN(NodeId binder, p.parse_for_binder());
  if (at_fn_pointer(p)) return parse_fn_pointer(p, binder);
  ASSIGN_OR_RETURN(NodeId bound, p.parse_trait_bound(binder));
  return finish_bare_trait_object(p, bound, allow_plus);
}

}  // namespace

bool Parser::peek_path_start(int n) const {
  if (peek_puncts_at(n, "::")) return true;
  uint32_t i = peek_index(n);
  if (i == kNoOrigin) return false;
  const Token& t = tree().tok(i);
  if (t.kind != TokKind::Ident) return false;
  // A raw identifier is never a keyword, so `r#fn` starts a path where `fn` does not.
  if (t.raw) return true;
  Str text = tree().text_of(i);
  return text != "_" && !is_reserved_word(text);
}

// Narrower than parse_type_impl: the bare trait objects that begin with a lifetime or `?` answer
// false here.
bool Parser::peek_type_start() const {
  if (peek_path_start() || peek_punct('<') || peek_punct('&') || peek_punct('*') ||
      peek_punct('!') || peek_group(Delim::Paren) || peek_group(Delim::Bracket) ||
      peek_group(Delim::None)) {
    return true;
  }
  static constexpr Str kTypeStarts[] = {"_", "fn", "unsafe", "extern", "for", "impl", "dyn"};
  for (Str kw : kTypeStarts) {
    if (peek_keyword(kw)) return true;
  }
  return false;
}

Status Parser::parse_opt_abi(NodeId owner) {
  if (!peek_keyword("extern")) return {};
  NodeId abi = tree().new_node(NodeKind::Abi);
  bump_into(abi);
  // The ABI string is optional, so `extern fn()` gives an Abi node holding the keyword alone.
  if (peek_literal()) bump_into(abi);
  add_node(owner, abi);
  return {};
}

// The flag says who owns a `+` after the type: parse_type reads `A + B` as one bare trait object,
// parse_type_no_bounds stops after `A`.
Result<NodeId> Parser::parse_type() { return parse_type_impl(true); }
Result<NodeId> Parser::parse_type_no_bounds() { return parse_type_impl(false); }

// Each form of type has its own function, kept out of line (noinline) even
// where the optimiser would merge them: a nested type then recurses through
// the dispatch and one form's frame only, which keeps deep nesting cheap on
// the stack.
Result<NodeId> Parser::parse_type_impl(bool allow_plus) {
  DepthGuard guard(*this, Nest::Type);
  if (!guard.ok()) return guard.error();
  if (peek_group(Delim::Paren)) return parse_paren_type(*this, allow_plus);
  if (peek_group(Delim::None)) return parse_group_type(*this);
  if (peek_group(Delim::Bracket)) return parse_bracket_type(*this);
  if (peek_punct('!')) return parse_single_token_type(*this, NodeKind::TypeNever);
  if (peek_keyword("_")) return parse_single_token_type(*this, NodeKind::TypeInfer);
  if (peek_punct('*')) return parse_ptr_type(*this);
  if (peek_punct('&')) return parse_ref_type(*this);
  if (peek_punct('<')) return parse_qself_type(*this, allow_plus);
  if (peek_keyword("impl")) return parse_bounds_type(*this, NodeKind::TypeImpl, true, allow_plus);
  // Must come before the path test below, which would otherwise get the chance to read `dyn` as a
  // name.
  if (at_dyn_keyword(*this)) return parse_bounds_type(*this, NodeKind::TypeDyn, true, allow_plus);
  if (peek_keyword("for") && peek_punct('<', 1)) return parse_binder_type(*this, allow_plus);
  if (at_fn_pointer(*this)) return parse_fn_pointer(*this, NodeId{});
  // Where `+` is not allowed, a leading lifetime falls through to "expected type", while `?` is
  // accepted either way.
  if ((peek_lifetime() && allow_plus) || peek_punct('?')) {
    // Bare trait objects that start with a lifetime or `?Trait` (2015).
    return parse_bounds_type(*this, NodeKind::TypeDyn, false, allow_plus);
  }
  if (peek_path_start()) return parse_path_type(*this, allow_plus);
  return error_here("expected type");
}

Result<NodeId> Parser::parse_type_after_path(NodeId qself, NodeId path, bool allow_plus) {
  Tree& t = tree();
  // The `!` makes a macro only with a delimited group right behind it. Otherwise it is left unread
  // and the path stands as a plain type.
  if (!qself.valid() && peek_punct('!') &&
      (peek_group(Delim::Paren, 1) || peek_group(Delim::Bracket, 1) ||
       peek_group(Delim::Brace, 1))) {
    NodeId n = t.new_node(NodeKind::TypeMacro);
    ASSIGN_OR_RETURN(NodeId call, parse_macro_call(path));
    add_node(n, call);
    return n;
  }
  if (!qself.valid() && allow_plus && peek_punct('+')) {
    NodeId bound = t.new_node(NodeKind::TraitBound);
    add_node(bound, path);
    return finish_bare_trait_object(*this, bound, true);
  }
  NodeId n = t.new_node(NodeKind::TypePath);
  // The qualified self goes before the path, so a TypePath has two children with it and one
  // without; parse_paren_type relies on that count.
  if (qself.valid()) add_node(n, qself);
  add_node(n, path);
  return n;
}

}  // namespace tamblet
