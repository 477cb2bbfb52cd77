// Item expansion: finds the `async fn` members of the annotated trait or impl
// and rewrites each one, body first (it reads the signature as written), then
// the signature, then the attributes the generated code needs.
#include "src/expand.h"

#include <optional>
#include <string_view>
#include <vector>

#include "src/fragment.h"
#include "src/method_parts.h"
#include "src/nesting.h"
#include "src/parse.h"
#include "src/receiver.h"
#include "syntax/print.h"
#include "syntax/quote.h"

namespace tamblet {

namespace {

Result<NodeId> parse_attr_run(Tree& tree, const std::vector<uint32_t>& run) {
  return parse_fragment(tree, run, [](Parser& p) { return p.parse_attr(); });
}

// A constant attribute: parsed the first time in an invocation; every method
// that carries it holds that one node, as it holds shared tokens: nothing
// changes an attribute once it is appended.
Result<NodeId> constant_attr(Tree& tree, Memo& memo, const Template& t) {
  NodeId kept = memo.get(&t).node;
  if (!kept.valid()) {
    ASSIGN_OR_RETURN(kept, parse_attr_run(tree, t.instantiate(tree, {})));
    memo.set(&t, Kept{kept, {}});
  }
  return kept;
}

Result<NodeId> must_use_attr(Tree& tree, Memo& memo) {
  static const Template kMustUse("#[must_use]");
  return constant_attr(tree, memo, kMustUse);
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

Status expand_trait(Tree& tree, Memo& memo, NodeId trait, bool is_local) {
  NodeId supertraits;
  if (int colon = tree.find_token(trait, ":"); colon >= 0) {
    const auto& kids = tree.node(trait).children;
    size_t next = static_cast<size_t>(colon) + 1;
    if (next < kids.size() && kids[next].is_node() && tree.kind(kids[next].as_node()) == NodeKind::Bounds) {
      supertraits = kids[next].as_node();
    }
  }
  Context context = Context::of_trait(tree.find(trait, NodeKind::Generics), supertraits);
  const HeaderFacts facts = header_facts(tree, context);
  context.facts = &facts;
  context.memo = &memo;
  for (NodeId member : members(tree, trait)) {
    if (tree.kind(member) != NodeKind::Fn) continue;
    NodeId sig = tree.find(member, NodeKind::Signature);
    if (!sig.valid() || !sig_is_async(tree, sig)) continue;
    TRY(check_rewrite_nesting(tree, member));
    bool has_self = has_self_in_sig(tree, sig);
    ASSIGN_OR_RETURN(NodeId must_use, must_use_attr(tree, memo));
    append_attr(tree, member, must_use);
    NodeId body = tree.find(member, NodeKind::Block);
    if (body.valid()) {
      // Evaluated even when the signature already decided: the walk is cheap
      // and keeps the order of the questions fixed.
      bool body_has_self = has_self_in_block(tree, body);
      has_self = has_self || body_has_self;
      TRY(transform_block(tree, context, sig, body));
      ASSIGN_OR_RETURN(NodeId lints, lint_suppress_with_body(tree, memo));
      append_attr(tree, member, lints);
    } else {
      ASSIGN_OR_RETURN(NodeId lints, lint_suppress_without_body(tree, memo));
      append_attr(tree, member, lints);
    }
    TRY(transform_sig(tree, context, sig, has_self, body.valid(), is_local));
  }
  return {};
}

Status expand_impl(Tree& tree, Memo& memo, NodeId impl, bool is_local) {
  // Complete before any method is rewritten: an alias declared after a
  // method still counts for it.
  IdentSet associated_type_impl_traits;
  std::vector<NodeId> all = members(tree, impl);
  for (NodeId member : all) {
    if (auto name = impl_trait_alias_name(tree, member)) associated_type_impl_traits.emplace(*name);
  }
  Context context = Context::of_impl(tree.find(impl, NodeKind::Generics), &associated_type_impl_traits);
  const HeaderFacts facts = header_facts(tree, context);
  context.facts = &facts;
  context.memo = &memo;
  for (NodeId member : all) {
    if (tree.kind(member) != NodeKind::Fn) continue;
    NodeId sig = tree.find(member, NodeKind::Signature);
    NodeId body = tree.find(member, NodeKind::Block);
    if (!sig.valid() || !sig_is_async(tree, sig)) continue;
    TRY(check_rewrite_nesting(tree, member));
    bool has_self = has_self_in_sig(tree, sig);
    if (body.valid()) TRY(transform_block(tree, context, sig, body));
    TRY(transform_sig(tree, context, sig, has_self, false, is_local));
    ASSIGN_OR_RETURN(NodeId lints, lint_suppress_with_body(tree, memo));
    append_attr(tree, member, lints);
  }
  return {};
}

}  // namespace

Result<NodeId> lint_suppress_with_body(Tree& tree, Memo& memo) {
  static const Template kWithBody(
      "#[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression,"
      " clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding,"
      " clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds,"
      " clippy::used_underscore_binding)]");
  return constant_attr(tree, memo, kWithBody);
}

Result<NodeId> lint_suppress_without_body(Tree& tree, Memo& memo) {
  static const Template kWithoutBody(
      "#[allow(elided_named_lifetimes, clippy::type_complexity, clippy::type_repetition_in_bounds)]");
  return constant_attr(tree, memo, kWithoutBody);
}

Status expand(Tree& tree, Item& item, bool is_local) {
  Memo memo;
  if (item.kind == Item::Kind::Trait) return expand_trait(tree, memo, item.node, is_local);
  return expand_impl(tree, memo, item.node, is_local);
}

}  // namespace tamblet
