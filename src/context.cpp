#include "src/context.h"

#include <string_view>
#include <unordered_set>

#include "src/lifetime.h"

namespace tamblet {

std::vector<NodeId> lifetimes(const Tree& tree, Context context, const std::vector<NodeId>& used) {
  std::vector<NodeId> out;
  NodeId generics = context.kind == Context::Kind::Trait ? context.trait.generics
                                                         : context.impl.impl_generics;
  if (!generics.valid() || used.empty()) return out;
  std::unordered_set<std::string_view> names;
  for (NodeId lt : used) names.insert(lifetime_name(tree, lt));
  for (const Child& c : tree.node(generics).children) {
    if (!c.is_node() || tree.kind(c.as_node()) != NodeKind::LifetimeParam) continue;
    NodeId lt = tree.find(c.as_node(), NodeKind::Lifetime);
    if (lt.valid() && names.count(lifetime_name(tree, lt)) != 0) out.push_back(c.as_node());
  }
  return out;
}

}  // namespace tamblet
