// Signature rewriting: an `async fn` signature becomes a plain `fn` returning
// a pinned, boxed future that may borrow from every argument for `'tamblet`.

#include "src/bound.h"
#include "src/expand.h"
#include "src/fragment.h"
#include "src/lifetime.h"
#include "src/memo.h"
#include "src/numbered_name.h"
#include "src/receiver.h"
#include "src/shape.h"
#include "syntax/build.h"
#include "syntax/lazy.h"
#include "syntax/moves.h"
#include "syntax/print.h"
#include "syntax/quote.h"
#include "syntax/str.h"
#include "syntax/vec.h"
#include "syntax/views.h"

namespace tamblet {

namespace {

constexpr Str kFutureLifetime = "tamblet";

// How deep the last token of a signature may lie below it: a where clause,
// a predicate, its bounds and a lifetime, or the boxed future's generic
// arguments, are a handful of levels.
constexpr size_t kMaxEndDepth = 16;

SpanId call_site() { return SpanId::call_site(); }

// The span of a node's first printed token (call-site when it prints nothing).
SpanId first_span(const Tree& tree, NodeId n) {
  uint32_t first = tree.first_token(n);
  return first == kNoOrigin ? call_site() : tree.tok(first).span;
}

void insert_child(Tree& tree, NodeId parent, size_t at, Child c) {
  auto& kids = tree.node(parent).children;
  kids.insert(kids.begin() + static_cast<ptrdiff_t>(at), c);
}

void erase_child(Tree& tree, NodeId parent, size_t at) {
  auto& kids = tree.node(parent).children;
  kids.erase(kids.begin() + static_cast<ptrdiff_t>(at));
}

// Appends `element` to the separated list held by `list`, whose elements are
// its children in [first, end) with `end` = the child index where the list
// stops. A call-site separator goes first when the list is neither empty nor
// ends in one. Returns the index just past the inserted element.
size_t append_separated(Tree& tree, NodeId list, size_t first, size_t end, char separator,
                        Child element) {
  const Str sep(&separator, 1);
  if (end > first && !NodeView(tree, list).token_is(end - 1, sep)) {
    insert_child(tree, list, end++, Child::token(tree.new_punct(separator, Spacing::Alone, call_site())));
  }
  insert_child(tree, list, end++, element);
  return end;
}

// ---- parsing fragments back -------------------------------------------------

// A where-clause predicate from its tokens: parsed as `where <predicate>`.
Result<NodeId> parse_predicate(Tree& tree, Vec<uint32_t> pred) {
  static const Lazy<Template> kWhere("where $pred");
  Vec<uint32_t> run = kWhere->instantiate(tree, {{"pred", Fill::tokens(tamblet::move(pred))}});
  return parse_fragment(tree, run, [](Parser& p) -> Result<NodeId> {
    NodeId holder = p.tree().new_node(NodeKind::Verbatim);
    TRY(p.parse_opt_where_clause(holder));
    NodeId clause = p.tree().find(holder, NodeKind::WhereClause);
    if (!clause.valid()) return p.error_here("expected a where clause");
    if (NodeId pred = WhereClauseView(p.tree(), clause).first_predicate(); pred.valid()) return pred;
    return p.error_here("expected a where-clause predicate");
  });
}

// Appends a predicate node to the signature's where clause, after every
// predicate already there.
void append_predicate(Tree& tree, NodeId sig, NodeId pred) {
  NodeId clause = where_clause_or_default(tree, sig);
  append_separated(tree, clause, WhereClauseView::kFirstPredicate, NodeView(tree, clause).size(), ',',
                   Child::node(pred));
}


// `'tamblet` at the call site: made once per tree, and that one node held by
// every method that needs it (nothing changes a lifetime once placed).
NodeId call_site_future_lifetime(Tree& tree, Memo& memo) {
  static const char kKey = 0;
  NodeId kept = memo.get(&kKey).node;
  if (!kept.valid()) {
    kept = build::lifetime(tree, kFutureLifetime, call_site());
    memo.set(&kKey, Kept{kept, {}});
  }
  return kept;
}

// `'x: 'tamblet`, the colon and `'tamblet` with the span of `'x`.
void append_lifetime_outlives(Tree& tree, NodeId sig, NodeId lifetime) {
  SpanId s = first_span(tree, lifetime);
  NodeId name = tree.clone(lifetime);
  uint32_t colon = tree.new_punct(':', Spacing::Alone, s);
  NodeId bounds = build::bounds(tree, {Child::node(build::lifetime(tree, kFutureLifetime, s))});
  append_predicate(tree, sig, build::predicate(tree, name, colon, bounds));
}

// Inserts a lifetime parameter into a Generics list after the lifetime
// parameters that lead it (first when there are none), so that it comes
// before every type and const parameter. A lifetime the user wrote after a
// type parameter stays where it is, and rustc reports it as it would without
// the attribute. Call-site commas separate the new parameter from the ones
// around it where the list has none.
void insert_lifetime_param(Tree& tree, NodeId generics, NodeId param) {
  const GenericsView g(tree, generics);
  size_t at = g.has_open() ? 1 : 0;
  bool comma_before = false;
  for (size_t i = at; i < g.size(); ++i) {
    if (!g.children()[i].is_node()) continue;
    if (!g.node_at(i, NodeKind::LifetimeParam).valid()) break;
    at = i + 1;
    comma_before = !g.token_is(at, ",");
    if (!comma_before) ++at;
  }
  const bool comma_after = g.node_at(at).valid();
  if (comma_after) insert_child(tree, generics, at, Child::token(tree.new_punct(',', Spacing::Alone, call_site())));
  insert_child(tree, generics, at, Child::node(param));
  if (comma_before) insert_child(tree, generics, at, Child::token(tree.new_punct(',', Spacing::Alone, call_site())));
}

// Appends a bound to a Bounds node.
void append_bound(Tree& tree, NodeId bounds, NodeId bound) {
  append_separated(tree, bounds, 0, NodeView(tree, bounds).size(), '+', Child::node(bound));
}

// ---- step 4: one generic parameter of the method ---------------------------

// Ties one lifetime or type parameter to `'tamblet`. Without attributes its
// bounds move into a where-clause predicate `P: 'tamblet + <bounds>`; with
// attributes (which could remove the parameter) the bound stays on it.
Status bound_generic_param(Tree& tree, Memo& memo, NodeId sig, NodeId param) {
  const GenericParamView p(tree, param);
  const bool is_lifetime = p.is_lifetime();
  const size_t attrs = p.attr_count();
  // The parameter's name: its Lifetime node, or its identifier token.
  const size_t name = p.name_at();
  RETURN_ERROR_UNLESS(name < p.size() && p.children()[name].is_node() == is_lifetime,
                      "generic parameter without a name");
  const Child name_child = p.children()[name];
  SpanId bound_span = is_lifetime ? first_span(tree, name_child.as_node()) : tree.tok(name_child.index).span;

  // Remove the colon; remember the bounds after it.
  NodeId bounds;
  if (p.has_colon()) {
    const size_t colon = p.colon_at();
    bound_span = tree.tok(p.token_at(colon)).span;
    bounds = p.bounds();
    erase_child(tree, param, colon);
    if (bounds.valid()) erase_child(tree, param, colon);  // the bounds, which followed it
  }

  if (attrs == 0) {
    // Only the name: a type parameter's default stays on the parameter. The
    // predicate `name: 'tamblet + bounds` (a `+` even without bounds), with
    // the colon, `'tamblet` and `+` at `bound_span`: the bounds keep their
    // nodes.
    NodeId name_node = is_lifetime ? tree.clone(name_child.as_node())
                                   : build::one_word_path(tree, NodeKind::TypePath, name_child.index);
    uint32_t colon = tree.new_punct(':', Spacing::Alone, bound_span);
    NodeId future = build::lifetime(tree, kFutureLifetime, bound_span);
    NodeId list = build::bounds(tree, {Child::node(future), Child::token(tree.new_punct('+', Spacing::Alone, bound_span))},
                                bounds.valid() ? &tree.node(bounds).children : nullptr);
    append_predicate(tree, sig, build::predicate(tree, name_node, colon, list));
    return {};
  }

  // Attributes: keep the bounds on the parameter, behind a call-site colon.
  if (!bounds.valid()) bounds = build::bounds(tree, {});
  append_bound(tree, bounds, call_site_future_lifetime(tree, memo));
  const size_t colon = p.colon_at();
  insert_child(tree, param, colon, Child::token(tree.new_punct(':', Spacing::Alone, call_site())));
  insert_child(tree, param, colon + 1, Child::node(bounds));
  return {};
}

// ---- step 9: the bound list on `Self` ---------------------------------------

// A copy of a kept `Self: … 'tamblet` predicate whose `Send`/`Sync` bounds
// stand at the receiver's `self`, resolved at the call site as before: the
// receiver is what needs them, and the compiler points at a bound where a
// caller's type does not meet it ("required by this bound").
NodeId bounds_at_receiver(Tree& tree, NodeId kept_pred, NodeId receiver) {
  const ReceiverView r(tree, receiver);
  const int self = r.self_at();
  if (self < 0) return kept_pred;
  const SpanId at = tree.resolved_at(tree.tok(r.token_at(static_cast<size_t>(self))).span, call_site());
  const NodeId pred = tree.clone(kept_pred);
  const NodeId bounds = tree.find(pred, NodeKind::Bounds);
  if (!bounds.valid()) return pred;
  // The bound paths' tokens become copies at `at` (the clone's nodes are its
  // own; its tokens are the kept predicate's).
  Vec<NodeId> stack;
  for (const Child& c : tree.node(bounds).children) {
    if (c.is_node() && tree.kind(c.as_node()) == NodeKind::TraitBound) stack.push_back(c.as_node());
  }
  while (!stack.empty()) {
    const NodeId n = stack.back();
    stack.pop_back();
    for (Child& c : tree.node(n).children) {
      if (c.is_node()) {
        stack.push_back(c.as_node());
      } else {
        const uint32_t token = tree.copy_token(c.index);
        tree.tokens[token].span = at;
        c = Child::token(token);
      }
    }
  }
  return pred;
}

Status bound_self(Tree& tree, Memo& memo, const Context& context, NodeId sig, const Vec<NodeId>& args,
                  bool has_default, bool is_local) {
  SelfBounds bounds;
  if (!is_local) {
    if (!args.empty() && tree.kind(args[0]) == NodeKind::Receiver) {
      // What the future needs to be `Send` while it holds the receiver.
      bounds = receiver_bounds(tree, args[0]);
    } else {
      bounds = {{InferredBound::Send}, 1};
    }
  }
  // Each bound kept is printed followed by its `+`. The predicate's tokens
  // are all call-site: the same bounds give the same predicate, parsed the
  // first time in an invocation and held by every method after (nothing
  // changes a predicate once appended); a method with a receiver gets a copy
  // whose bounds stand at it.
  SelfBounds kept;
  unsigned code = 0;  // the kept bounds in order, base 3: fewer than 9 distinct lists
  const Context::Trait* trait = context.as_trait();
  for (size_t i = 0; i < bounds.count; ++i) {
    const InferredBound b = bounds.list[i];
    if (trait == nullptr || !has_default || supertraits_have_bound(tree, context, b)) continue;
    kept.list[kept.count++] = b;
    code = code * 3 + static_cast<unsigned>(b) + 1;
  }
  static const Lazy<Template> kSelfOutlives("Self: $bounds 'tamblet");
  static const char kKeys[9] = {};  // one memo key per list of at most two bounds
  const void* key = &kKeys[code];
  NodeId pred = memo.get(key).node;
  if (!pred.valid()) {
    Vec<uint32_t> printed;
    for (size_t i = 0; i < kept.count; ++i) {
      print_inferred_bound(tree, kept.list[i], printed);
      printed.push_back(tree.new_punct('+', Spacing::Alone, call_site()));
    }
    ASSIGN_OR_RETURN(
        pred, parse_predicate(tree, kSelfOutlives->instantiate(tree, {{"bounds", Fill::tokens(tamblet::move(printed))}})));
    memo.set(key, Kept{pred, {}});
  }
  if (kept.count > 0 && !args.empty() && tree.kind(args[0]) == NodeKind::Receiver) {
    pred = bounds_at_receiver(tree, pred, args[0]);
  }
  append_predicate(tree, sig, pred);
  return {};
}

// ---- step 10: one argument ------------------------------------------------

Status adjust_arg(Tree& tree, NodeId arg, size_t position) {
  if (tree.kind(arg) == NodeKind::Receiver) {
    const ReceiverView r(tree, arg);
    if (r.amp_at() < 0) {
      int m = r.mut_at();
      if (m >= 0) erase_child(tree, arg, static_cast<size_t>(m));
    }
    return {};
  }
  const FnArgView a(tree, arg);
  NodeId type = a.type();
  NodeId pat = a.pat();
  if (pat.valid() && type.valid() && tree.kind(type) != NodeKind::TypeRef) {
    if (tree.kind(pat) == NodeKind::PatIdent) {
      // `ref` and `mut` precede the name; the name and `@ subpattern` stay.
      for (size_t n = PatIdentView(tree, pat).name_at(); n > 0; --n) erase_child(tree, pat, 0);
    } else {
      uint32_t name = positional_arg(tree, position, pat);
      Optional<uint32_t> m = mut_pat(tree, pat);
      static const Lazy<Template> kBinding("$mut $name");
      Vec<uint32_t> run = kBinding->instantiate(
          tree, {{"mut", m ? Fill::ident(*m) : Fill::empty()}, {"name", Fill::ident(name)}});
      ASSIGN_OR_RETURN(NodeId replacement,
                       parse_fragment(tree, run, [](Parser& p) { return p.parse_pat_no_top_alt(); }));
      int at = a.index_of(pat);
      RETURN_ERROR_UNLESS(at >= 0, "argument pattern not found");
      tree.node(arg).children[static_cast<size_t>(at)] = Child::node(replacement);
    }
  }
  if (type.valid()) {
    AddLifetimeToImplTrait add(tree);
    add.visit(type);
  }
  return {};
}

// ---- step 11: the boxed future type -------------------------------------------

// `-> ::core::pin::Pin<Box<dyn ::core::future::Future<Output = T> …>>` with
// call-site tokens, T a placeholder (marked) or `()`.
Result<Kept> build_boxed_future(Tree& t, bool is_local, bool unit) {
  const Template future(is_local
                            ? "$arrow ::core::pin::Pin<Box<dyn ::core::future::Future<Output = $ret> + 'tamblet>>"
                            : "$arrow ::core::pin::Pin<Box<dyn ::core::future::Future<Output = $ret> + "
                              "::core::marker::Send + 'tamblet>>");
  const Template unit_type("()");
  Fill output = unit ? Fill::tokens(unit_type.instantiate(t, {}))
                     : Fill::ident(t.new_ident(kTypePlaceholder, call_site()));
  Vec<uint32_t> arrow =
      Vec<uint32_t>::of(t.new_punct('-', Spacing::Joint, call_site()), t.new_punct('>', Spacing::Alone, call_site()));
  Vec<uint32_t> run =
      future.instantiate(t, {{"arrow", Fill::tokens(tamblet::move(arrow))}, {"ret", tamblet::move(output)}});
  Kept kept;
  ASSIGN_OR_RETURN(kept.node, parse_fragment(t, run, [](Parser& p) { return p.parse_return_type(); }));
  if (!unit) {
    kept.marks[0] = last_placeholder(t, kept.node, NodeKind::TypePath, kTypePlaceholder);
    RETURN_ERROR_UNLESS(kept.marks[0].valid(), "the output type placeholder is missing");
  }
  return kept;
}

// The boxed future as the return type: `-> Pin<Box<dyn Future<Output = T> …>>`
// with the written arrow, and the written type T moved in (or `()`).
Result<NodeId> boxed_future_return_type(Tree& tree, Memo& memo, const uint32_t (&ret_arrow)[2], NodeId ret,
                                        bool is_local) {
  // Every method gets the same type around its own arrow and output type:
  // copied in the first time in an invocation; each method gets an instance
  // (new nodes down to the placeholder, the rest and the tokens shared). One
  // kind with a written output type (its placeholder replaced), one with `()`.
  static const Lazy<Shape> kSend([](Tree& t) { return build_boxed_future(t, false, false); });
  static const Lazy<Shape> kSendUnit([](Tree& t) { return build_boxed_future(t, false, true); });
  static const Lazy<Shape> kLocal([](Tree& t) { return build_boxed_future(t, true, false); });
  static const Lazy<Shape> kLocalUnit([](Tree& t) { return build_boxed_future(t, true, true); });
  const Shape& shape = is_local ? (ret.valid() ? *kLocal : *kLocalUnit) : (ret.valid() ? *kSend : *kSendUnit);
  ASSIGN_OR_RETURN(Kept kept, shape.kept_in(tree, memo, call_site()));
  kept = shape.instance(tree, kept);
  NodeId parsed = kept.node;
  // `-` `>` Type: the arrow is the method's own.
  auto& kids = tree.node(parsed).children;
  RETURN_ERROR_UNLESS(ret_arrow[0] != kNoOrigin && ret_arrow[1] != kNoOrigin && kids.size() >= 2 && kids[0].is_token() &&
          kids[1].is_token(),
                      "the boxed future's arrow is missing");
  kids[0] = Child::token(tree.copy_token(ret_arrow[0]));
  kids[1] = Child::token(tree.copy_token(ret_arrow[1]));
  // The written type, parsed once, takes the placeholder's place.
  if (ret.valid()) tree.node(kept.marks[0]) = tree.node(ret);
  return parsed;
}

// ---- the steps of transform_sig --------------------------------------------

// Step 1: drops `async`; `fn` takes its span. Sets the name's child index.
Status drop_async(Tree& tree, const SignatureView& sig, size_t& name_at) {
  const int async_at = sig.async_at();
  RETURN_ERROR_UNLESS(async_at >= 0 && sig.fn_at() >= async_at, "the signature to rewrite is not `async`");
  const SpanId async_span = tree.tok(sig.token_at(static_cast<size_t>(async_at))).span;
  erase_child(tree, sig.id(), static_cast<size_t>(async_at));
  const int name = sig.name_at();
  RETURN_ERROR_UNLESS(name >= 1, "a signature without a name");
  name_at = static_cast<size_t>(name);
  tree.node(sig.id()).children[name_at - 1] = Child::token(tree.new_ident("fn", async_span));
  return {};
}

// The return type as written: its node, its arrow and its type; or a
// call-site arrow and no type (the future's output is `()`).
struct WrittenReturn {
  NodeId node;
  uint32_t arrow[2] = {kNoOrigin, kNoOrigin};
  NodeId type;
};

// Step 2.
WrittenReturn take_return_type(Tree& tree, const SignatureView& sig) {
  WrittenReturn out;
  out.node = sig.return_type();
  if (out.node.valid()) {
    const ReturnTypeView written(tree, out.node);
    out.type = written.type();
    out.arrow[0] = written.arrow_start();
    out.arrow[1] = written.arrow_end();
  } else {
    out.arrow[0] = tree.new_punct('-', Spacing::Joint, call_site());
    out.arrow[1] = tree.new_punct('>', Spacing::Alone, call_site());
  }
  return out;
}

// Step 3: names the elided lifetimes of the receiver and the argument types
// (the patterns are not walked).
void name_elided_lifetimes(CollectLifetimes& collector, const Tree& tree, const Vec<NodeId>& args) {
  for (NodeId arg : args) {
    if (tree.kind(arg) == NodeKind::Receiver) {
      collector.visit(arg);
    } else if (NodeId type = FnArgView(tree, arg).type(); type.valid()) {
      collector.visit(type);
    }
  }
}

// Step 4: the method's own lifetime and type parameters outlive `'tamblet`.
Status bound_method_params(Tree& tree, Memo& memo, const SignatureView& sig) {
  NodeId generics = sig.generics();
  if (!generics.valid()) return {};
  for (NodeId param : GenericsView(tree, generics).lifetime_and_type_params()) {
    TRY(bound_generic_param(tree, memo, sig.id(), param));
  }
  return {};
}

// Step 5: so do the trait's or impl's lifetimes that the arguments name.
void bound_header_lifetimes(Tree& tree, const Context& context, NodeId sig, const Vec<NodeId>& named) {
  for (NodeId decl : lifetimes(tree, context, named)) {
    NodeId lt = GenericParamView(tree, decl).lifetime();
    if (lt.valid()) append_lifetime_outlives(tree, sig, lt);
  }
}

// Step 6: the generic parameter list with both angle brackets: a missing
// `<` at the name, a missing `>` at the argument list.
Result<NodeId> provide_angle_brackets(Tree& tree, const SignatureView& sig, size_t name_at) {
  const int open_at = sig.args_open_at();
  RETURN_ERROR_UNLESS(open_at >= 0, "signature without arguments");
  const SpanId args_span = tree.tok(sig.token_at(static_cast<size_t>(open_at))).span;
  const SpanId name_span = tree.tok(sig.token_at(name_at)).span;
  NodeId generics = sig.generics();
  if (!generics.valid()) {
    uint32_t open = tree.new_punct('<', Spacing::Alone, name_span);
    generics = build::generics(tree, open, tree.new_punct('>', Spacing::Alone, args_span));
    insert_child(tree, sig.id(), name_at + 1, Child::node(generics));
    return generics;
  }
  const GenericsView g(tree, generics);
  if (!g.has_open()) insert_child(tree, generics, 0, Child::token(tree.new_punct('<', Spacing::Alone, name_span)));
  if (!g.has_close()) {
    tree.node(generics).children.push_back(Child::token(tree.new_punct('>', Spacing::Alone, args_span)));
  }
  return generics;
}

// Step 7: declares each named elided lifetime and ties it to `'tamblet`.
void declare_elided_lifetimes(Tree& tree, NodeId sig, NodeId generics, const Vec<NodeId>& elided) {
  for (NodeId lt : elided) {
    insert_lifetime_param(tree, generics, build::lifetime_param(tree, tree.clone(lt)));
    append_lifetime_outlives(tree, sig, lt);
  }
}

// Step 8: the future's own lifetime, after every other lifetime. It is
// declared at the method's `fn` (the span of its `async`, which makes the
// future), resolved at the call site: the compiler reports there where it
// names the lifetime's declaration (a clash with a `'tamblet` of the user's,
// a type parameter that must outlive it).
void add_future_lifetime(Tree& tree, const SignatureView& sig, NodeId generics) {
  const int fn_at = sig.fn_at();
  SpanId at = call_site();
  if (fn_at >= 0) at = tree.resolved_at(tree.tok(sig.token_at(static_cast<size_t>(fn_at))).span, call_site());
  insert_lifetime_param(tree, generics, build::lifetime_param(tree, build::lifetime(tree, kFutureLifetime, at)));
}

// Step 10: the argument patterns, by position (the receiver counts).
Status adjust_args(Tree& tree, const Vec<NodeId>& args) {
  for (size_t i = 0; i < args.size(); ++i) TRY(adjust_arg(tree, args[i], i));
  return {};
}

// Step 11: the boxed future takes the place of the written return type, or
// stands right after the argument list's `)`.
Status return_boxed_future(Tree& tree, Memo& memo, const SignatureView& sig, const WrittenReturn& written,
                           bool is_local) {
  ASSIGN_OR_RETURN(NodeId boxed, boxed_future_return_type(tree, memo, written.arrow, written.type, is_local));
  if (written.node.valid()) {
    const int at = sig.index_of(written.node);
    RETURN_ERROR_UNLESS(at >= 0, "the return type is missing");
    tree.node(sig.id()).children[static_cast<size_t>(at)] = Child::node(boxed);
    return {};
  }
  const int close = sig.args_close_at();
  RETURN_ERROR_UNLESS(close >= 0, "an argument list without `)`");
  insert_child(tree, sig.id(), static_cast<size_t>(close) + 1, Child::node(boxed));
  return {};
}

// Whether node n prints no token; a last child that is a token says no
// without a search (the usual case on the way down a signature's end).
bool prints_nothing(const Tree& tree, NodeId n) {
  const Children& kids = tree.node(n).children;
  if (!kids.empty() && !kids.back().is_node()) return false;
  return tree.last_token(n) == kNoOrigin;
}

// A shallow copy of node n: its own child list, the same children.
NodeId copy_node(Tree& tree, NodeId n) {
  const auto copy = static_cast<uint32_t>(tree.nodes.size());
  tree.nodes.emplace_back(tree.kind(n), tree.node(n).children);
  tree.work += tree.node(n).children.size() + 1;
  return NodeId{copy};
}

}  // namespace

uint32_t positional_arg(Tree& tree, size_t position, NodeId pattern) {
  // The host cannot join spans on stable, so the pattern's first token stands
  // for its location; mixed-site resolution keeps the name out of the user's
  // namespace. The derivation is shared between equal calls.
  SpanId span = tree.resolved_at(first_span(tree, pattern), SpanId::mixed_site());
  return tree.new_ident(NumberedName("__arg", position).view(), span);
}

// The compiler draws the span of a method (where a missing doc comment is
// reported, say) from the signature's first token to its last, and keeps it
// only when both stand in the method's own context; a last token of ours
// (the `'tamblet` of a predicate, the boxed future's `>`) is at the call
// site, and the compiler then falls back to the attribute. So that token
// becomes one at the written last token's span. Its resolution does not
// change for what it is: a lifetime or punctuation resolves alike at the
// call site and in the user's code. The nodes down to it may be shared with
// other methods (a kept `'tamblet`, a shape's return type), so each on the
// way is copied.
void end_signature_where_written(Tree& tree, NodeId sig, uint32_t written_end) {
  if (written_end == kNoOrigin) return;
  const SpanId end_span = tree.tok(written_end).span;
  NodeId parent = sig;
  for (size_t depth = 0; depth < kMaxEndDepth; ++depth) {
    Children& kids = tree.node(parent).children;
    size_t i = kids.size();
    while (i > 0 && kids[i - 1].is_node() && prints_nothing(tree, kids[i - 1].as_node())) --i;
    if (i == 0) return;
    Child& last = kids[i - 1];
    if (!last.is_node()) {
      // A delimiter stays: its copy would not be its partner's.
      const Token& t = tree.tok(last.index);
      if (!t.span.is_call_site() || t.kind == TokKind::Open || t.kind == TokKind::Close) return;
      const uint32_t token = tree.copy_token(last.index);
      tree.tokens[token].span = end_span;
      last = Child::token(token);
      return;
    }
    if (tree.kind(last.as_node()) == NodeKind::Lifetime) {
      // Both tokens of a lifetime carry its span.
      const NodeId lifetime = last.as_node();
      if (!tree.tok(tree.last_token(lifetime)).span.is_call_site()) return;
      const NodeId copy = copy_node(tree, lifetime);
      for (Child& c : tree.node(copy).children) {
        if (c.is_node()) continue;
        const uint32_t token = tree.copy_token(c.index);
        tree.tokens[token].span = end_span;
        c = Child::token(token);
      }
      tree.node(parent).children[i - 1] = Child::node(copy);
      return;
    }
    const NodeId copy = copy_node(tree, last.as_node());
    tree.node(parent).children[i - 1] = Child::node(copy);
    parent = copy;
  }
}

NodeId where_clause_or_default(Tree& tree, NodeId sig) {
  // The where clause is the signature's last part: looking there keeps the
  // appending of many predicates linear.
  if (NodeId written = SignatureView(tree, sig).where_clause(); written.valid()) return written;
  NodeId clause = build::where_clause(tree, tree.new_ident("where", call_site()));
  // The where clause is the signature's last part.
  tree.node(sig).children.push_back(Child::node(clause));
  return clause;
}

// The steps run in this order: the order of the generic parameters and of
// the where-clause predicates they add follows from it.
Status transform_sig(Tree& tree, Context context, NodeId sig, bool has_self, bool has_default,
                     bool is_local) {
  Memo own;
  Memo& memo = context.memo != nullptr ? *context.memo : own;
  const SignatureView view(tree, sig);
  size_t name_at = 0;
  TRY(drop_async(tree, view, name_at));
  const WrittenReturn written = take_return_type(tree, view);
  // The arguments stay the same nodes through every step below.
  const Vec<NodeId> args = view.args();
  CollectLifetimes collector(tree);
  name_elided_lifetimes(collector, tree, args);
  TRY(bound_method_params(tree, memo, view));
  bound_header_lifetimes(tree, context, sig, collector.explicit_);
  ASSIGN_OR_RETURN(const NodeId generics, provide_angle_brackets(tree, view, name_at));
  declare_elided_lifetimes(tree, sig, generics, collector.elided);
  add_future_lifetime(tree, view, generics);
  if (has_self) TRY(bound_self(tree, memo, context, sig, args, has_default, is_local));
  TRY(adjust_args(tree, args));
  return return_boxed_future(tree, memo, view, written, is_local);
}

}  // namespace tamblet
