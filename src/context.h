// Where a rewritten method stands: the annotated trait or impl around it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "src/bound.h"
#include "src/memo.h"
#include "syntax/hash_index.h"
#include "syntax/moves.h"
#include "syntax/pair.h"
#include "syntax/string.h"
#include "syntax/tree.h"
#include "syntax/vec.h"

namespace tamblet {

// Names of identifiers compared by text only (spans play no part), each
// held once, as a copy (the tree's text grows, and moves, while methods are
// rewritten). A name's position is its rank in the order of first insertion.
class IdentSet {
 public:
  IdentSet() = default;
  // `IdentSet{"a", "b"}` (the core has no <initializer_list>).
  template <class... Names>
    requires(sizeof...(Names) > 0 && (is_convertible_v<const Names&, Str> && ...))
  explicit IdentSet(const Names&... names) {
    (insert(Str(names)), ...);
  }

  // The name's position, and whether this call added it.
  Pair<uint32_t, bool> insert(Str name);
  Pair<uint32_t, bool> emplace(Str name) { return insert(name); }
  // The name's position, or kNoIndex.
  uint32_t find(Str name) const;
  size_t count(Str name) const { return find(name) != kNoIndex ? 1 : 0; }
  size_t size() const { return names_.size(); }

 private:
  uint32_t find(Str name, uint64_t hash) const;

  Vec<String> names_;
  HashIndex index_;
};

// What the rewriting of every method asks about the item's header, found
// once per item (header_facts below), so that a long header and many methods
// cost their sum rather than their product.
struct HeaderFacts {
  // Each lifetime name the header declares, and at the name's position in
  // lifetime_positions the position (among the header's lifetime
  // parameters) of every declaration of it, in declaration order.
  IdentSet lifetime_names;
  Vec<Vec<uint32_t>> lifetime_positions;
  Vec<NodeId> lifetime_params;  // LifetimeParam nodes, in declaration order
  // has_bound() of the trait's supertraits, by InferredBound.
  bool supertrait_bound[2] = {false, false};
};

// A small value copied into every rewriting of the item's methods. It owns
// nothing: the node ids point into the item's header, which the rewriting of
// members never changes, and the set is owned by the expansion of the item.
struct Context {
  struct Trait {
    NodeId generics;     // the trait's Generics node; invalid when it has none
    NodeId supertraits;  // the Bounds after `trait Name:`; invalid when absent
  };
  struct Impl {
    NodeId impl_generics;  // the Generics after `impl`; invalid when absent
    // Associated types of the impl whose type is an `impl Trait` type.
    const IdentSet* associated_type_impl_traits = nullptr;
  };
  enum class Kind : uint8_t { Trait, Impl };

  Kind kind = Kind::Trait;
  Trait trait;  // meaningful when kind == Kind::Trait
  Impl impl;    // meaningful when kind == Kind::Impl
  // The header's facts, owned by the expansion of the item; without them
  // each question reads the header again.
  const HeaderFacts* facts = nullptr;
  // The invocation's syntax built once (src/memo.h), owned by the expansion;
  // without it each rewriting builds its own.
  Memo* memo = nullptr;

  static Context of_trait(NodeId generics, NodeId supertraits) {
    Context c;
    c.kind = Kind::Trait;
    c.trait = Trait{generics, supertraits};
    return c;
  }
  static Context of_impl(NodeId impl_generics, const IdentSet* associated_type_impl_traits) {
    Context c;
    c.kind = Kind::Impl;
    c.impl = Impl{impl_generics, associated_type_impl_traits};
    return c;
  }
  const Trait* as_trait() const { return kind == Kind::Trait ? &trait : nullptr; }
  const Impl* as_impl() const { return kind == Kind::Impl ? &impl : nullptr; }
};

// The lifetime parameters (LifetimeParam nodes, whole declarations with their
// attributes and bounds) of the surrounding trait or impl whose lifetime has
// the name of one of `used` (Lifetime nodes; compared by name, spans ignored),
// each at most once, in declaration order. Type and const parameters never
// appear, and neither do the method's own parameters.
Vec<NodeId> lifetimes(const Tree& tree, Context context, const Vec<NodeId>& used);

// Whether a trait's supertraits already name the bound (has_bound); false for
// an impl.
bool supertraits_have_bound(const Tree& tree, Context context, InferredBound bound);

// The facts of the context's header, for Context::facts.
HeaderFacts header_facts(const Tree& tree, Context context);

}  // namespace tamblet
