/*
 * Answers two questions about the header around a method: which of its lifetime parameters a
 * signature uses, and whether its supertraits name a marker bound. header_facts reads the header
 * into tables, which the two queries take from the context when present; otherwise they read the
 * header themselves. A name's position in lifetime_names is also its index in lifetime_positions,
 * whose entries in turn index lifetime_params.
 */
#include "src/context.h"

#include "syntax/moves.h"
#include "syntax/pair.h"
#include "syntax/stable_sort.h"
#include "syntax/str.h"
#include "syntax/views.h"

namespace tamblet {

Pair<uint32_t, bool> IdentSet::insert(Str name) {
  const uint64_t hash = hash_text(name);
  if (uint32_t found = find(name, hash); found != kNoIndex) return {found, false};
  // Taken before the append, so it is the new name's index in names_.
  const auto position = static_cast<uint32_t>(names_.size());
  names_.emplace_back(name);
  index_.insert(hash, position);
  return {position, true};
}

uint32_t IdentSet::find(Str name) const { return find(name, hash_text(name)); }

uint32_t IdentSet::find(Str name, uint64_t hash) const {
  // The index holds only hashes and positions, so the stored text settles equal hashes.
  return index_.find(hash, [&](uint32_t position) { return names_[position] == name; });
}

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
      // Pushed even when the lifetime is invalid, so that position stays the parameter's index.
      facts.lifetime_params.push_back(param);
      if (!lt.valid()) continue;
      const uint32_t name = facts.lifetime_names.insert(LifetimeView(tree, lt).name()).first;
      // A new name's position equals the current size, so it gets a fresh list; a repeated one
      // reuses its own. `'a, 'b, 'a` gives [0, 2] and [1].
      if (name == facts.lifetime_positions.size()) facts.lifetime_positions.emplace_back();
      facts.lifetime_positions[name].push_back(position);
    }
  }
  if (const Context::Trait* trait = context.as_trait()) {
    static constexpr InferredBound kBounds[] = {InferredBound::Send, InferredBound::Sync};
    for (InferredBound b : kBounds) {
      facts.supertrait_bound[static_cast<size_t>(b)] = has_bound(tree, trait->supertraits, b);
    }
  }
  return facts;
}

Vec<NodeId> lifetimes(const Tree& tree, Context context, const Vec<NodeId>& used) {
  Vec<NodeId> out;
  if (used.empty() || !header_generics(context).valid()) return out;
  HeaderFacts own;
  // `own` outlives the branch, so the reference stays valid until the return.
  const HeaderFacts& facts = context.facts != nullptr ? *context.facts : (own = header_facts(tree, context));
  // Only the names used are looked up: the cost follows the signature, not
  // the header.
  IdentSet names;
  Vec<uint32_t> positions;
  for (NodeId lt : used) {
    Str name = LifetimeView(tree, lt).name();
    if (!names.insert(name).second) continue;
    const uint32_t found = facts.lifetime_names.find(name);
    if (found == kNoIndex) continue;
    const Vec<uint32_t>& declared = facts.lifetime_positions[found];
    for (uint32_t position : declared) positions.push_back(position);
  }
  // Positions arrive in order of use: for that header, uses `'b, 'a` collect 1, 0, 2, sorted to 0,
  // 1, 2.
  stable_sort(positions.data(), positions.size(), [](uint32_t a, uint32_t b) { return a < b; });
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
