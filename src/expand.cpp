// Item expansion: finds the `async fn` members of the annotated trait or impl
// and rewrites each one, body first (it reads the signature as written), then
// the signature, then the attributes the generated code needs.
#include "src/expand.h"

#include <initializer_list>
#include <string_view>

#include "src/fragment.h"
#include "src/method_parts.h"
#include "src/parse.h"
#include "src/receiver.h"
#include "src/verbatim.h"

namespace tamblet {

namespace {

SpanId call_site() { return SpanId::call_site(); }

// `#[allow(<lints>)]`, every token call-site; `a::b` is written with `::`.
Result<NodeId> allow_attr(Tree& tree, std::initializer_list<std::string_view> lints) {
  const SpanId cs = call_site();
  Fragment f(tree);
  f.punct("#", cs).open(Delim::Bracket, cs).ident("allow", cs).open(Delim::Paren, cs);
  bool first = true;
  for (std::string_view lint : lints) {
    if (!first) f.punct(",", cs);
    first = false;
    size_t sep = lint.find("::");
    if (sep == std::string_view::npos) {
      f.ident(lint, cs);
    } else {
      f.ident(lint.substr(0, sep), cs).punct("::", cs).ident(lint.substr(sep + 2), cs);
    }
  }
  f.close().close();
  return f.parse([](Parser& p) { return p.parse_attr(); });
}

Result<NodeId> must_use_attr(Tree& tree) {
  const SpanId cs = call_site();
  Fragment f(tree);
  f.punct("#", cs).open(Delim::Bracket, cs).ident("must_use", cs).close();
  return f.parse([](Parser& p) { return p.parse_attr(); });
}

// Appends an outer attribute after the ones the user wrote on an item.
void append_attr(Tree& tree, NodeId item, NodeId attr) {
  auto& kids = tree.node(item).children;
  size_t at = leading_attr_count(tree, item);
  kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(at), Child::node(attr));
}

// The member nodes of a trait or impl body: the node children after the
// body's opening brace, inner attributes excluded.
std::vector<NodeId> members(const Tree& tree, NodeId item) {
  std::vector<NodeId> out;
  bool in_body = false;
  for (const Child& c : tree.node(item).children) {
    if (c.is_token() && tree.tok(c.index).kind == TokKind::Open) in_body = true;
    if (!in_body || !c.is_node()) continue;
    if (tree.kind(c.as_node()) == NodeKind::Attr) continue;
    out.push_back(c.as_node());
  }
  return out;
}

// The name of `type Name = impl Trait;`, or nothing for any other member.
std::optional<std::string_view> impl_trait_alias_name(const Tree& tree, NodeId member) {
  if (tree.kind(member) != NodeKind::TypeAlias) return std::nullopt;
  const auto& kids = tree.node(member).children;
  int type_kw = tree.find_token(member, "type");
  int eq = tree.find_token(member, "=");
  if (type_kw < 0 || eq < 0) return std::nullopt;
  size_t name = static_cast<size_t>(type_kw) + 1;
  size_t value = static_cast<size_t>(eq) + 1;
  if (name >= kids.size() || !kids[name].is_token() || value >= kids.size() || !kids[value].is_node()) {
    return std::nullopt;
  }
  if (tree.kind(kids[value].as_node()) != NodeKind::TypeImpl) return std::nullopt;
  return tree.text_of(kids[name].index);
}

Status expand_trait(Tree& tree, NodeId trait, bool is_local) {
  NodeId supertraits;
  if (int colon = tree.find_token(trait, ":"); colon >= 0) {
    const auto& kids = tree.node(trait).children;
    size_t next = static_cast<size_t>(colon) + 1;
    if (next < kids.size() && kids[next].is_node() && tree.kind(kids[next].as_node()) == NodeKind::Bounds) {
      supertraits = kids[next].as_node();
    }
  }
  const Context context = Context::of_trait(tree.find(trait, NodeKind::Generics), supertraits);
  for (NodeId member : members(tree, trait)) {
    if (tree.kind(member) != NodeKind::Fn) continue;
    NodeId sig = tree.find(member, NodeKind::Signature);
    if (!sig.valid() || !sig_is_async(tree, sig)) continue;
    bool has_self = has_self_in_sig(tree, sig);
    ASSIGN_OR_RETURN(NodeId must_use, must_use_attr(tree));
    append_attr(tree, member, must_use);
    NodeId body = tree.find(member, NodeKind::Block);
    if (body.valid()) {
      // Evaluated even when the signature already decided: the walk is cheap
      // and keeps the order of the questions fixed.
      bool body_has_self = has_self_in_block(tree, body);
      has_self = has_self || body_has_self;
      TRY(transform_block(tree, context, sig, body));
      ASSIGN_OR_RETURN(NodeId lints, lint_suppress_with_body(tree));
      append_attr(tree, member, lints);
    } else {
      ASSIGN_OR_RETURN(NodeId lints, lint_suppress_without_body(tree));
      append_attr(tree, member, lints);
    }
    TRY(transform_sig(tree, context, sig, has_self, body.valid(), is_local));
  }
  return {};
}

// A member held as raw tokens: rewritten when it reads as a bodiless `async fn`.
Status expand_verbatim_member(Tree& tree, const Context& context, NodeId member, bool is_local) {
  Result<VerbatimFn> parsed = parse_verbatim_fn(tree, member);
  if (!parsed.ok()) return {};  // not a bodiless function: left as written
  VerbatimFn& fn = parsed.value();
  if (!sig_is_async(tree, fn.signature)) return {};
  bool has_self = has_self_in_sig(tree, fn.signature);
  TRY(transform_sig(tree, context, fn.signature, has_self, false, is_local));
  ASSIGN_OR_RETURN(NodeId lints, lint_suppress_with_body(tree));
  fn.attributes.push_back(lints);
  return replace_verbatim_tokens(tree, member, fn);
}

Status expand_impl(Tree& tree, NodeId impl, bool is_local) {
  // Complete before any method is rewritten: an alias declared after a
  // method still counts for it.
  IdentSet associated_type_impl_traits;
  std::vector<NodeId> all = members(tree, impl);
  for (NodeId member : all) {
    if (auto name = impl_trait_alias_name(tree, member)) associated_type_impl_traits.emplace(*name);
  }
  const Context context =
      Context::of_impl(tree.find(impl, NodeKind::Generics), &associated_type_impl_traits);
  for (NodeId member : all) {
    if (tree.kind(member) == NodeKind::Verbatim) {
      TRY(expand_verbatim_member(tree, context, member, is_local));
      continue;
    }
    if (tree.kind(member) != NodeKind::Fn) continue;
    NodeId sig = tree.find(member, NodeKind::Signature);
    NodeId body = tree.find(member, NodeKind::Block);
    if (!sig.valid() || !sig_is_async(tree, sig)) continue;
    bool has_self = has_self_in_sig(tree, sig);
    if (body.valid()) TRY(transform_block(tree, context, sig, body));
    TRY(transform_sig(tree, context, sig, has_self, false, is_local));
    ASSIGN_OR_RETURN(NodeId lints, lint_suppress_with_body(tree));
    append_attr(tree, member, lints);
  }
  return {};
}

}  // namespace

Result<NodeId> lint_suppress_with_body(Tree& tree) {
  return allow_attr(tree, {"elided_named_lifetimes", "clippy::async_yields_async",
                           "clippy::diverging_sub_expression", "clippy::let_unit_value",
                           "clippy::needless_arbitrary_self_type", "clippy::no_effect_underscore_binding",
                           "clippy::shadow_same", "clippy::type_complexity",
                           "clippy::type_repetition_in_bounds", "clippy::used_underscore_binding"});
}

Result<NodeId> lint_suppress_without_body(Tree& tree) {
  return allow_attr(tree, {"elided_named_lifetimes", "clippy::type_complexity",
                           "clippy::type_repetition_in_bounds"});
}

Status expand(Tree& tree, Item& item, bool is_local) {
  if (item.kind == Item::Kind::Trait) return expand_trait(tree, item.node, is_local);
  return expand_impl(tree, item.node, is_local);
}

}  // namespace tamblet
