// Item expansion: finds the `async fn` members of the annotated trait or impl
// and rewrites each one, body first (it reads the signature as written), then
// the signature, then the attributes the generated code needs.
#include "src/expand.h"

#include "src/fragment.h"
#include "src/nesting.h"
#include "src/parse.h"
#include "src/receiver.h"
#include "syntax/lazy.h"
#include "syntax/print.h"
#include "syntax/quote.h"
#include "syntax/str.h"
#include "syntax/vec.h"
#include "syntax/views.h"

namespace tamblet {

namespace {

Result<NodeId> parse_attr_run(Tree& tree, const Vec<uint32_t>& run) {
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
  static const Lazy<Template> kMustUse("#[must_use]");
  return constant_attr(tree, memo, *kMustUse);
}

// Appends an outer attribute after the ones the user wrote on an item.
void append_attr(Tree& tree, NodeId item, NodeId attr) {
  size_t at = NodeView(tree, item).attr_count();
  auto& kids = tree.node(item).children;
  kids.insert(kids.begin() + static_cast<ptrdiff_t>(at), Child::node(attr));
}

// The name of `type Name = impl Trait;`, or nothing for any other member.
Optional<Str> impl_trait_alias_name(const Tree& tree, NodeId member) {
  if (tree.kind(member) != NodeKind::TypeAlias) return {};
  const TypeAliasView alias(tree, member);
  uint32_t name = alias.name();
  NodeId value = alias.value();
  if (name == kNoOrigin || !value.valid() || tree.kind(value) != NodeKind::TypeImpl) return {};
  return tree.text_of(name);
}

Status expand_trait(Tree& tree, Memo& memo, NodeId trait, bool is_local) {
  const TraitView view(tree, trait);
  Context context = Context::of_trait(view.generics(), view.supertraits());
  const HeaderFacts facts = header_facts(tree, context);
  context.facts = &facts;
  context.memo = &memo;
  for (NodeId member : view.members()) {
    if (tree.kind(member) != NodeKind::Fn) continue;
    const FnView fn(tree, member);
    NodeId sig = fn.signature();
    if (!sig.valid() || !SignatureView(tree, sig).is_async()) continue;
    TRY(check_rewrite_nesting(tree, member));
    bool has_self = has_self_in_sig(tree, sig);
    ASSIGN_OR_RETURN(NodeId must_use, must_use_attr(tree, memo));
    append_attr(tree, member, must_use);
    NodeId body = fn.body();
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
  const ImplView view(tree, impl);
  Vec<NodeId> all = view.members();
  for (NodeId member : all) {
    if (auto name = impl_trait_alias_name(tree, member)) associated_type_impl_traits.emplace(*name);
  }
  Context context = Context::of_impl(view.generics(), &associated_type_impl_traits);
  const HeaderFacts facts = header_facts(tree, context);
  context.facts = &facts;
  context.memo = &memo;
  for (NodeId member : all) {
    if (tree.kind(member) != NodeKind::Fn) continue;
    const FnView fn(tree, member);
    NodeId sig = fn.signature();
    NodeId body = fn.body();
    if (!sig.valid() || !SignatureView(tree, sig).is_async()) continue;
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
  static const Lazy<Template> kWithBody(
      "#[allow(elided_named_lifetimes, clippy::async_yields_async, clippy::diverging_sub_expression,"
      " clippy::let_unit_value, clippy::needless_arbitrary_self_type, clippy::no_effect_underscore_binding,"
      " clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds,"
      " clippy::used_underscore_binding)]");
  return constant_attr(tree, memo, *kWithBody);
}

Result<NodeId> lint_suppress_without_body(Tree& tree, Memo& memo) {
  static const Lazy<Template> kWithoutBody(
      "#[allow(elided_named_lifetimes, clippy::type_complexity, clippy::type_repetition_in_bounds)]");
  return constant_attr(tree, memo, *kWithoutBody);
}

Status expand(Tree& tree, Item& item, bool is_local) {
  Memo memo;
  if (item.kind == Item::Kind::Trait) return expand_trait(tree, memo, item.node, is_local);
  return expand_impl(tree, memo, item.node, is_local);
}

}  // namespace tamblet
