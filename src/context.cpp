#include "src/context.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "syntax/views.h"

namespace tamblet {

namespace {

NodeId header_generics(Context context) {
  return context.kind == Context::Kind::Trait ? context.trait.generics : context.impl.impl_generics;
}

}  // namespace

HeaderFacts header_facts(const Tree& tree, Context context) {
  HeaderFacts facts;
  if (NodeId generics = header_generics(context); generics.valid()) {
    for (NodeId param : GenericsView(tree, generics).lifetime_params()) {
      NodeId lt = GenericParamView(tree, param).lifetime();
      const uint32_t position = static_cast<uint32_t>(facts.lifetime_params.size());
      facts.lifetime_params.push_back(param);
      if (lt.valid()) facts.lifetime_positions[std::string(LifetimeView(tree, lt).name())].push_back(position);
    }
  }
  if (const Context::Trait* trait = context.as_trait()) {
    for (InferredBound b : {InferredBound::Send, InferredBound::Sync}) {
      facts.supertrait_bound[static_cast<size_t>(b)] = has_bound(tree, trait->supertraits, b);
    }
  }
  return facts;
}

std::vector<NodeId> lifetimes(const Tree& tree, Context context, const std::vector<NodeId>& used) {
  std::vector<NodeId> out;
  if (used.empty() || !header_generics(context).valid()) return out;
  HeaderFacts own;
  const HeaderFacts& facts = context.facts != nullptr ? *context.facts : (own = header_facts(tree, context));
  // Only the names used are looked up: the cost follows the signature, not
  // the header.
  std::unordered_set<std::string> names;
  std::vector<uint32_t> positions;
  for (NodeId lt : used) {
    std::string name(LifetimeView(tree, lt).name());
    if (!names.insert(name).second) continue;
    auto it = facts.lifetime_positions.find(name);
    if (it != facts.lifetime_positions.end()) positions.insert(positions.end(), it->second.begin(), it->second.end());
  }
  std::sort(positions.begin(), positions.end());
  for (uint32_t p : positions) out.push_back(facts.lifetime_params[p]);
  return out;
}

bool supertraits_have_bound(const Tree& tree, Context context, InferredBound bound) {
  const Context::Trait* trait = context.as_trait();
  if (trait == nullptr) return false;
  if (context.facts != nullptr) return context.facts->supertrait_bound[static_cast<size_t>(bound)];
  return has_bound(tree, trait->supertraits, bound);
}

}  // namespace tamblet
