// Item expansion: finds the `async fn` members of the annotated trait or impl
// and rewrites each one, body first (it reads the signature as written), then
// the signature, with the attributes the generated code needs. Trait and impl
// share the loop over members; a policy per kind says where they differ.
#include "src/expand.h"

#include "src/fragment.h"
#include "src/nesting.h"
#include "src/parse.h"
#include "src/receiver.h"
#include "src/signature_end.h"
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

// How a trait and an impl rewrite their `async fn` members: the one loop
// below asks these questions in this order.
struct MemberPolicy {
  bool must_use;          // the method gets `#[must_use]` (a trait's)
  bool self_in_body;      // a use of `Self` in the body counts as `has_self`
  bool body_is_default;   // a body is a default (`has_default`)
  bool lints_before_sig;  // the lint attribute goes on before the signature's rewrite
  bool lints_by_body;     // a method without a body gets the shorter lint list
};

constexpr MemberPolicy kTraitMembers{
    .must_use = true, .self_in_body = true, .body_is_default = true, .lints_before_sig = true, .lints_by_body = true};
constexpr MemberPolicy kImplMembers{
    .must_use = false, .self_in_body = false, .body_is_default = false, .lints_before_sig = false,
    .lints_by_body = false};

// The signature of a member that is an `async fn`, else invalid.
NodeId async_signature(const Tree& tree, NodeId member) {
  if (tree.kind(member) != NodeKind::Fn) return NodeId{};
  NodeId sig = FnView(tree, member).signature();
  return sig.valid() && SignatureView(tree, sig).is_async() ? sig : NodeId{};
}

Status append_lints(Tree& tree, Memo& memo, const MemberPolicy& policy, NodeId member, bool has_body) {
  const bool with_body = has_body || !policy.lints_by_body;
  ASSIGN_OR_RETURN(NodeId lints,
                   with_body ? lint_suppress_with_body(tree, memo) : lint_suppress_without_body(tree, memo));
  append_attr(tree, member, lints);
  return {};
}

// Rewrites one `async fn`: the body first (it reads the signature as
// written), then the signature, with the attributes placed as `policy` says.
Status rewrite_method(Tree& tree, const Context& context, const MemberPolicy& policy, NodeId member,
                      NodeId sig, bool is_local) {
  Memo& memo = *context.memo;
  const NodeId body = FnView(tree, member).body();
  TRY(check_rewrite_nesting(tree, member));
  bool has_self = has_self_in_sig(tree, sig);
  if (policy.must_use) {
    ASSIGN_OR_RETURN(NodeId must_use, must_use_attr(tree, memo));
    append_attr(tree, member, must_use);
  }
  if (body.valid()) {
    // Evaluated even when the signature already decided: the walk is cheap
    // and keeps the order of the questions fixed.
    if (policy.self_in_body) has_self = has_self_in_block(tree, body) || has_self;
    TRY(transform_block(tree, context, sig, body));
  }
  if (policy.lints_before_sig) TRY(append_lints(tree, memo, policy, member, body.valid()));
  const bool has_default = policy.body_is_default && body.valid();
  const uint32_t written_end = body.valid() ? tree.last_token(sig) : kNoOrigin;
  TRY(transform_sig(tree, context, sig, has_self, has_default, is_local));
  if (body.valid()) end_signature_where_written(tree, sig, written_end);
  if (!policy.lints_before_sig) TRY(append_lints(tree, memo, policy, member, body.valid()));
  return {};
}

Status rewrite_async_members(Tree& tree, Context context, const MemberPolicy& policy,
                             const Vec<NodeId>& members, bool is_local) {
  const HeaderFacts facts = header_facts(tree, context);
  context.facts = &facts;
  for (NodeId member : members) {
    if (NodeId sig = async_signature(tree, member); sig.valid()) {
      TRY(rewrite_method(tree, context, policy, member, sig, is_local));
    }
  }
  return {};
}

Status expand_trait(Tree& tree, Memo& memo, NodeId trait, bool is_local) {
  const TraitView view(tree, trait);
  Context context = Context::of_trait(view.generics(), view.supertraits());
  context.memo = &memo;
  return rewrite_async_members(tree, context, kTraitMembers, view.members(), is_local);
}

// The names of the impl's `type X = impl Trait;`, complete before any method
// is rewritten: an alias declared after a method still counts for it.
IdentSet impl_trait_alias_names(const Tree& tree, const Vec<NodeId>& members) {
  IdentSet names;
  for (NodeId member : members) {
    if (auto name = impl_trait_alias_name(tree, member)) names.emplace(*name);
  }
  return names;
}

Status expand_impl(Tree& tree, Memo& memo, NodeId impl, bool is_local) {
  const ImplView view(tree, impl);
  const Vec<NodeId> members = view.members();
  const IdentSet aliases = impl_trait_alias_names(tree, members);
  Context context = Context::of_impl(view.generics(), &aliases);
  context.memo = &memo;
  return rewrite_async_members(tree, context, kImplMembers, members, is_local);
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
