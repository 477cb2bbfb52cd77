// Items: the dispatch over item kinds, functions and their signatures,
// traits, impls, associated consts and types, macro items.
#include "syntax/keywords.h"
#include "syntax/parser.h"

namespace tamblet {

namespace {

// The qualifiers of a function, in their only order, ending in `fn`, from n
// token trees ahead: `default`? `const`? `async`? (`unsafe` | `safe`)?
// (`extern` literal?)? `fn`.
bool at_fn_start(const Parser& p, int n = 0) {
  if (p.peek_keyword("default", n)) ++n;
  if (p.peek_keyword("const", n)) ++n;
  if (p.peek_keyword("async", n)) ++n;
  if (p.peek_keyword("unsafe", n) || p.peek_keyword("safe", n)) ++n;
  if (p.peek_keyword("extern", n)) {
    ++n;
    if (p.peek_literal(n)) ++n;
  }
  return p.peek_keyword("fn", n);
}

// `default` as the qualifier of an associated item or impl, not a path.
bool at_default_qualifier(const Parser& p) {
  if (!p.peek_keyword("default")) return false;
  static constexpr Str kAfterDefault[] = {"fn", "const", "async", "unsafe", "safe", "extern", "type", "impl"};
  for (Str kw : kAfterDefault) {
    if (p.peek_keyword(kw, 1)) return true;
  }
  return false;
}

// A word that can only begin a function signature here; an item starting
// with it goes to the function grammar, which names what is missing.
bool at_fn_qualifier(const Parser& p) {
  if (p.peek_keyword("async") || p.peek_keyword("safe")) return !p.peek_puncts_at(1, "::") && !p.peek_punct('!', 1);
  return p.peek_keyword("unsafe") || p.peek_keyword("extern");
}

// Every token tree of [start, p.pos()) as a raw child of the Verbatim node n.
void hold_as_verbatim(Parser& p, NodeId n, uint32_t start) {
  Tree& t = p.tree();
  Node& node = t.node(n);
  node.kind = NodeKind::Verbatim;
  node.children.clear();
  for (uint32_t i = start; i < p.pos(); i = t.tree_end(i)) node.children.push_back(Child::tree(i));
}

// A `;` into owner, or the error "expected `;`".
Status expect_semi(Parser& p, NodeId owner) { return p.expect_puncts(owner, ";"); }

// `fn` item after its attributes and visibility.
Result<NodeId> parse_fn(Parser& p, NodeId n) {
  Tree& t = p.tree();
  t.node(n).kind = NodeKind::Fn;
  if (p.peek_keyword("default")) p.bump_into(n);
  ASSIGN_OR_RETURN(NodeId sig, p.parse_signature());
  p.add_node(n, sig);
  if (p.peek_punct(';')) {
    p.bump_into(n);
    return n;
  }
  Lookahead look(p);
  if (!look.punct(";") && !look.ask(p.peek_block(), "`{`")) return look.error();
  return p.parse_block_into(n);
}

// `const` item after its attributes and visibility.
Result<NodeId> parse_const(Parser& p, NodeId n) {
  p.tree().node(n).kind = NodeKind::Const;
  if (p.peek_keyword("default")) p.bump_into(n);
  TRY(p.expect_keyword(n, "const"));
  TRY(p.expect_ident(n));
  TRY(p.parse_opt_generics(n));
  if (p.peek_punct(':')) {
    p.bump_into(n);
    ASSIGN_OR_RETURN(NodeId ty, p.parse_type());
    p.add_node(n, ty);
  }
  if (p.peek_punct('=')) {
    p.bump_into(n);
    ASSIGN_OR_RETURN(NodeId e, p.parse_expr());
    p.add_node(n, e);
  }
  TRY(p.parse_opt_where_clause(n));
  TRY(expect_semi(p, n));
  return n;
}

// `type` item after its attributes and visibility.
Result<NodeId> parse_type_alias(Parser& p, NodeId n) {
  p.tree().node(n).kind = NodeKind::TypeAlias;
  if (p.peek_keyword("default")) p.bump_into(n);
  TRY(p.expect_keyword(n, "type"));
  TRY(p.expect_ident(n));
  TRY(p.parse_opt_generics(n));
  if (p.peek_single_colon()) {
    p.bump_into(n);
    ASSIGN_OR_RETURN(NodeId b, p.parse_bounds());
    p.add_node(n, b);
  }
  TRY(p.parse_opt_where_clause(n));
  if (p.peek_punct('=')) {
    p.bump_into(n);
    ASSIGN_OR_RETURN(NodeId ty, p.parse_type());
    p.add_node(n, ty);
    TRY(p.parse_opt_where_clause(n));
  }
  TRY(expect_semi(p, n));
  return n;
}

// A macro invocation in item position: `path! ( … )`, `macro_rules! name { … }`.
Result<NodeId> parse_macro_item(Parser& p, NodeId n) {
  p.tree().node(n).kind = NodeKind::MacroItem;
  ASSIGN_OR_RETURN(NodeId path, p.parse_path(Parser::PathStyle::Mod));
  ASSIGN_OR_RETURN(NodeId call, p.parse_macro_call(path));
  p.add_node(n, call);
  if (p.peek_punct(';')) p.bump_into(n);
  return n;
}

// A member of a trait or impl body, attributes and visibility included.
Result<NodeId> parse_assoc_item(Parser& p) {
  Parser::DepthGuard guard(p, Nest::Item);
  if (!guard.ok()) return guard.error();
  NodeId n = p.tree().new_node(NodeKind::Verbatim);
  TRY(p.parse_outer_attrs(n));
  TRY(p.parse_vis(n));
  bool has_vis = p.tree().node(n).children.size() > 0 &&
                 p.tree().node(n).children.back().is_node() &&
                 p.tree().kind(p.tree().node(n).children.back().as_node()) == NodeKind::Vis;
  bool dflt = at_default_qualifier(p);
  int k = dflt ? 1 : 0;
  if (at_fn_start(p) || (dflt && p.peek_keyword("async", 1)) || at_fn_qualifier(p)) {
    return parse_fn(p, n);
  }
  if (p.peek_keyword("const", k)) return parse_const(p, n);
  if (p.peek_keyword("type", k)) return parse_type_alias(p, n);
  if (!has_vis && !dflt && p.peek_path_start() && !p.peek_keyword("default", 0)) {
    return parse_macro_item(p, n);
  }
  if (!has_vis && !dflt && p.peek_keyword("default") && (p.peek_puncts_at(1, "::") || p.peek_punct('!', 1))) {
    return parse_macro_item(p, n);
  }
  Lookahead look(p);
  look.keyword("fn");
  look.keyword("const");
  look.keyword("type");
  if (!has_vis && !dflt) look.ask(false, "identifier");
  return look.error();
}

// A macro's `$i:item` fragment standing as a member: an invisible group that
// holds more than a `$vis` fragment's visibility.
bool at_member_fragment(const Parser& p) {
  if (!p.peek_group(Delim::None)) return false;
  Parser in = p.peek_into_group();
  if (in.at_end()) return false;
  if (!in.peek_keyword("pub")) return true;
  in.bump_tree();
  if (in.peek_group(Delim::Paren)) in.bump_tree();
  return !in.at_end();
}

// { Attr(inner)* member* } of a trait or impl, into n.
Status parse_assoc_body(Parser& p, NodeId n) {
  ASSIGN_OR_RETURN(Parser in, p.open_group(n, Delim::Brace));
  // Inner attributes are kept, right after the opening brace.
  TRY(in.parse_inner_attrs(n));
  while (!in.at_end()) {
    if (at_member_fragment(in)) {
      // Its invisible delimiters stay around the member, as children of n.
      ASSIGN_OR_RETURN(Parser fragment, in.open_group(n, Delim::None));
      ASSIGN_OR_RETURN(NodeId member, parse_assoc_item(fragment));
      p.add_node(n, member);
      in.close_group(n, fragment);
      continue;
    }
    ASSIGN_OR_RETURN(NodeId member, parse_assoc_item(in));
    p.add_node(n, member);
  }
  p.close_group(n, in);
  return {};
}

// `impl<` starting generic parameters rather than a qualified self type
// (`impl <T as Tr>::X {}`).
bool at_impl_generics(const Parser& p) {
  if (!p.peek_punct('<')) return false;
  if (p.peek_punct('#', 1) || p.peek_punct('>', 1) || p.peek_keyword("const", 1)) return true;
  int k;
  if (p.peek_lifetime(1)) {
    k = 1 + p.lifetime_width(1);
  } else if (p.peek_ident(1)) {
    k = 2;
  } else {
    return false;
  }
  return p.peek_punct('>', k) || p.peek_punct(',', k) || p.peek_punct(':', k) || p.peek_punct('=', k);
}

// A receiver at the cursor: `self`, `mut self`, `&self`, `&mut self`,
// `&'a self`, `&'a mut self` (each optionally typed).
bool at_receiver(const Parser& p) {
  int n = 0;
  if (p.peek_punct('&')) {
    n = 1;
    n += p.lifetime_width(1);  // `'` and the name are two token trees, a fragment one
  }
  if (p.peek_keyword("mut", n)) ++n;
  return p.peek_keyword("self", n) && !p.peek_puncts_at(n + 1, "::");
}

// An argument written `pattern: Type`: a single `:` at the argument's top
// level. Without one the argument is a bare type (2015 trait methods).
bool arg_has_pattern(const Parser& p) {
  Parser f(p);
  while (!f.at_end() && !f.peek_punct(',')) {
    if (f.peek_puncts("::")) {
      f.bump();
      f.bump();
      continue;
    }
    if (f.peek_punct(':')) return true;
    f.bump_tree();
  }
  return false;
}

// The rest pattern `..` that an argument's pattern is, looking through `&`,
// parentheses, a macro fragment's invisible group and a binding's `@`
// subpattern; invalid when there is none. `..` only stands inside tuple,
// tuple-struct and slice patterns, never as a whole argument.
NodeId argument_rest_pattern(const Tree& t, NodeId pat) {
  for (int depth = 0; pat.valid() && depth < kMaxNestingDepth; ++depth) {
    NodeKind k = t.kind(pat);
    if (k == NodeKind::PatRest) return pat;
    if (k != NodeKind::PatRef && k != NodeKind::PatParen && k != NodeKind::PatGroup && k != NodeKind::PatIdent) break;
    NodeId inner;
    for (const Child& c : t.node(pat).children) {
      if (c.is_node() && is_pat(t.kind(c.as_node()))) inner = c.as_node();
    }
    pat = inner;
  }
  return NodeId{};
}

// One entry of a function's argument list.
Result<NodeId> parse_fn_arg(Parser& p) {
  Tree& t = p.tree();
  NodeId arg = t.new_node(NodeKind::FnArg);
  TRY(p.parse_outer_attrs(arg));
  if (at_receiver(p)) {
    t.node(arg).kind = NodeKind::Receiver;
    if (p.peek_punct('&')) {
      p.bump_into(arg);
      if (p.peek_lifetime()) {
        ASSIGN_OR_RETURN(NodeId lt, p.parse_lifetime());
        p.add_node(arg, lt);
      }
    }
    if (p.peek_keyword("mut")) p.bump_into(arg);
    p.bump_into(arg);  // `self`
    if (p.peek_single_colon()) {
      p.bump_into(arg);
      ASSIGN_OR_RETURN(NodeId ty, p.parse_type());
      p.add_node(arg, ty);
    }
    return arg;
  }
  if (p.peek_puncts("...")) {
    t.node(arg).kind = NodeKind::Variadic;
    TRY(p.expect_puncts(arg, "..."));
    return arg;
  }
  if (arg_has_pattern(p)) {
    ASSIGN_OR_RETURN(NodeId pat, p.parse_pat_no_top_alt());
    if (NodeId rest = argument_rest_pattern(t, pat); rest.valid()) {
      return p.error_at(t.first_token(rest), "`..` patterns are not allowed in function arguments");
    }
    p.add_node(arg, pat);
    if (!p.peek_single_colon()) return p.error_here("expected `:`");
    p.bump_into(arg);
    if (p.peek_puncts("...")) {
      t.node(arg).kind = NodeKind::Variadic;
      TRY(p.expect_puncts(arg, "..."));
      return arg;
    }
  }
  ASSIGN_OR_RETURN(NodeId ty, p.parse_type());
  p.add_node(arg, ty);
  return arg;
}

bool has_child_node(const Tree& t, NodeId n, NodeKind k) { return t.find(n, k).valid(); }

// A type that can name the trait of an impl: a path, or a macro fragment
// (an invisible group) holding one.
bool is_trait_path(const Tree& t, NodeId ty) {
  while (ty.valid() && t.kind(ty) == NodeKind::TypeGroup) {
    NodeId inner;
    for (const Child& c : t.node(ty).children) {
      if (c.is_node()) inner = c.as_node();
    }
    ty = inner;
  }
  return ty.valid() && t.kind(ty) == NodeKind::TypePath;
}

// `trait Name<…> =` at n token trees ahead (n at `trait`): a trait alias.
// The generic parameters are skipped by counting angle brackets (a `->`
// inside them is not one); each item is scanned once.
bool at_trait_alias(const Parser& p, int n) {
  if (!p.peek_ident(n + 1)) return false;
  Parser f(p);
  for (int i = 0; i < n + 2; ++i) f.bump_tree();
  if (f.peek_punct('<')) {
    int depth = 0;
    do {
      if (f.peek_puncts("->")) {
        f.bump();
      } else if (f.peek_punct('<')) {
        ++depth;
      } else if (f.peek_punct('>')) {
        --depth;
      }
      f.bump_tree();
    } while (depth > 0 && !f.at_end());
  }
  return f.peek_punct('=') && !f.peek_puncts("==");
}

// Dispatch of an item after its attributes and visibility.
Result<NodeId> parse_item_rest(Parser& p, NodeId n, uint32_t start) {
  Tree& t = p.tree();
  bool has_vis = has_child_node(t, n, NodeKind::Vis);
  if (at_fn_start(p)) return parse_fn(p, n);
  bool dflt = at_default_qualifier(p);
  int k = dflt ? 1 : 0;
  // `const impl` and `const trait` are unstable forms of impls and traits.
  int c = k + (p.peek_keyword("const", k) ? 1 : 0);
  if (p.peek_keyword("impl", c) || (p.peek_keyword("unsafe", c) && p.peek_keyword("impl", c + 1))) {
    if (has_vis) {
      return p.error_at(t.first_token(t.find(n, NodeKind::Vis)),
                        "visibility qualifiers are not permitted here");
    }
    return p.parse_impl(n);
  }
  int u = p.peek_keyword("const") ? 1 : 0;
  if (p.peek_keyword("unsafe", u)) ++u;
  if (p.peek_keyword("trait", u) || (p.peek_keyword("auto", u) && p.peek_keyword("trait", u + 1))) {
    if (at_trait_alias(p, u + (p.peek_keyword("auto", u) ? 1 : 0))) {
      // `trait Name<…> = Bounds where …;` (unstable), held raw.
      while (!p.at_end() && !p.peek_punct(';')) p.bump_tree();
      if (p.at_end()) return p.error_here("expected `;`");
      p.bump();
      hold_as_verbatim(p, n, start);
      return n;
    }
    return p.parse_trait(n);
  }
  if (p.peek_keyword("const", k) && (p.peek_ident(k + 1))) return parse_const(p, n);
  if (p.peek_keyword("type", k)) return parse_type_alias(p, n);
  if (dflt) return parse_fn(p, n);  // names what is missing
  u = p.peek_keyword("unsafe") ? 1 : 0;
  if (p.peek_keyword("static", u) || (p.peek_keyword("safe") && p.peek_keyword("static", 1))) {
    return p.parse_static(n);
  }
  if (p.peek_keyword("mod", u)) {
    return p.parse_mod(n);
  }
  if (p.peek_keyword("extern") && p.peek_keyword("crate", 1)) {
    return p.parse_extern_crate(n);
  }
  if (p.peek_keyword("extern", u)) {
    return p.parse_foreign_mod(n);
  }
  if (p.peek_keyword("struct")) {
    return p.parse_struct(n);
  }
  if (p.peek_keyword("enum")) {
    return p.parse_enum(n);
  }
  if (p.peek_keyword("union") && p.peek_path_start(1) && p.peek_ident(1)) {
    return p.parse_union(n);
  }
  if (p.peek_keyword("use")) {
    return p.parse_use(n);
  }
  if (at_fn_qualifier(p)) return parse_fn(p, n);
  if (p.peek_keyword("macro") && p.peek_ident(1)) {
    // Declarative macros 2.0 (unstable): `macro name(…) { … }` or
    // `macro name { … }`, held raw.
    p.bump();
    p.bump();
    if (p.peek_group(Delim::Paren)) p.bump_tree();
    if (!p.peek_group(Delim::Brace)) return p.error_here("expected `{`");
    p.bump_tree();
    hold_as_verbatim(p, n, start);
    return n;
  }
  if (!has_vis && p.peek_path_start()) return parse_macro_item(p, n);
  return p.error_here("expected item");
}

}  // namespace

bool Parser::peek_item_start() const {
  int n = 0;
  if (peek_keyword("pub")) {
    n = 1;
    if (peek_group(Delim::Paren, 1)) n = 2;
  }
  if (at_fn_start(*this, n)) return true;
  static constexpr Str kItemKeywords[] = {"const", "static", "type", "trait", "impl",
                                          "mod",   "use",    "struct", "enum", "extern"};
  for (Str kw : kItemKeywords) {
    if (!peek_keyword(kw, n)) continue;
    // `const {}` blocks, `static ||` closures and `extern` blocks of
    // functions are told apart by what follows.
    if (kw == "const") return peek_ident(n + 1);
    if (kw == "static") return peek_keyword("mut", n + 1) || (peek_ident(n + 1) && !peek_keyword("move", n + 1));
    return true;
  }
  if (peek_keyword("unsafe", n)) {
    static constexpr Str kAfterUnsafe[] = {"trait", "impl", "mod", "extern", "auto", "static"};
    for (Str kw : kAfterUnsafe) {
      if (peek_keyword(kw, n + 1)) return true;
    }
    return false;
  }
  if (peek_keyword("default", n)) {
    static constexpr Str kAfterDefaultItem[] = {"fn", "const", "async", "unsafe", "extern", "type", "impl"};
    for (Str kw : kAfterDefaultItem) {
      if (peek_keyword(kw, n + 1)) return true;
    }
    return false;
  }
  if (peek_keyword("auto", n)) return peek_keyword("trait", n + 1);
  if (peek_keyword("safe", n)) return peek_keyword("static", n + 1) || peek_keyword("fn", n + 1);
  if (peek_keyword("union", n)) return peek_ident(n + 1) && peek_path_start(n + 1);
  if (peek_keyword("macro_rules", n)) return peek_punct('!', n + 1) && peek_ident(n + 2);
  if (peek_keyword("macro", n)) return peek_ident(n + 1);
  return false;
}

Result<NodeId> Parser::parse_item() {
  DepthGuard guard(*this, Nest::Item);
  if (!guard.ok()) return guard.error();
  uint32_t start = pos();
  NodeId n = tree().new_node(NodeKind::Verbatim);
  TRY(parse_outer_attrs(n));
  TRY(parse_vis(n));
  return parse_item_rest(*this, n, start);
}

Result<NodeId> Parser::parse_signature() {
  Tree& t = tree();
  NodeId sig = t.new_node(NodeKind::Signature);
  if (peek_keyword("const")) bump_into(sig);
  if (peek_keyword("async")) bump_into(sig);
  if (peek_keyword("unsafe") || peek_keyword("safe")) bump_into(sig);
  TRY(parse_opt_abi(sig));
  TRY(expect_keyword(sig, "fn"));
  TRY(expect_ident(sig));
  TRY(parse_opt_generics(sig));
  ASSIGN_OR_RETURN(Parser in, open_group(sig, Delim::Paren));
  while (!in.at_end()) {
    ASSIGN_OR_RETURN(NodeId arg, parse_fn_arg(in));
    add_node(sig, arg);
    if (in.at_end()) break;
    if (!in.peek_punct(',')) return in.error_here("expected `,`");
    in.bump_into(sig);
  }
  close_group(sig, in);
  TRY(parse_opt_return_type(sig));
  TRY(parse_opt_where_clause(sig));
  return sig;
}

Result<NodeId> Parser::parse_trait(NodeId n) {
  tree().node(n).kind = NodeKind::Trait;
  TRY(parse_vis(n));
  if (peek_keyword("const")) bump_into(n);  // `const trait` (unstable)
  if (peek_keyword("unsafe")) bump_into(n);
  if (peek_keyword("auto") && peek_keyword("trait", 1)) bump_into(n);
  TRY(expect_keyword(n, "trait"));
  TRY(expect_ident(n));
  TRY(parse_opt_generics(n));
  if (peek_single_colon()) {
    bump_into(n);
    ASSIGN_OR_RETURN(NodeId b, parse_bounds());
    add_node(n, b);
  }
  TRY(parse_opt_where_clause(n));
  TRY(parse_assoc_body(*this, n));
  return n;
}

Result<NodeId> Parser::parse_impl(NodeId n) {
  Tree& t = tree();
  t.node(n).kind = NodeKind::Impl;
  if (peek_keyword("default")) bump_into(n);
  if (peek_keyword("const")) bump_into(n);  // `const impl` (unstable)
  if (peek_keyword("unsafe")) bump_into(n);
  TRY(expect_keyword(n, "impl"));
  if (at_impl_generics(*this)) {
    ASSIGN_OR_RETURN(NodeId g, parse_generics());
    add_node(n, g);
  }
  if (peek_keyword("const")) bump_into(n);  // `impl const Trait for T` (unstable)
  bool negative = peek_punct('!') && !peek_group(Delim::Brace, 1);
  if (negative) bump_into(n);
  uint32_t first_at = pos();
  ASSIGN_OR_RETURN(NodeId first, parse_type());
  if (peek_keyword("for")) {
    if (!is_trait_path(t, first)) return error_at(first_at, "expected a trait path");
    add_node(n, first);
    bump_into(n);
    ASSIGN_OR_RETURN(NodeId self_ty, parse_type());
    add_node(n, self_ty);
  } else if (negative) {
    return error_here("expected `for`");
  } else {
    add_node(n, first);
  }
  TRY(parse_opt_where_clause(n));
  TRY(parse_assoc_body(*this, n));
  return n;
}

}  // namespace tamblet
