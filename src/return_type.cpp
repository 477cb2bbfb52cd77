// The return type's walkers: `impl Trait` replaced by `_`, and the search for
// an associated `impl Trait` type of the impl.

#include "src/return_type.h"
#include "syntax/build.h"
#include "syntax/vec.h"
#include "syntax/views.h"
#include "syntax/walk.h"

namespace tamblet {

namespace {

// Replaces every `impl Trait` type by `_` carrying the span of `impl`; its
// bounds (and any `impl Trait` inside them) go with it.
class ReplaceImplTraitWithInfer : public VisitMut {
 public:
  explicit ReplaceImplTraitWithInfer(Tree& tree) : VisitMut(tree) {}

  void visit_TypeImpl(NodeId n) override {
    const uint32_t impl = NodeView(tree_, n).token_at(0);
    SpanId impl_span = impl != kNoOrigin ? tree_.tok(impl).span : SpanId::call_site();
    build::become_type_infer(tree_, n, tree_.new_ident("_", impl_span));
  }
};

// Finds a type path `Self::X` (no qualified self, exactly two segments) whose
// X is one of the impl's associated types of `impl Trait` type.
class AssociatedTypeImplTraits : public VisitMut {
 public:
  AssociatedTypeImplTraits(Tree& tree, const IdentSet& set) : VisitMut(tree), set_(set) {}

  bool found = false;

  void visit_TypePath(NodeId n) override {
    if (!found) {
      if (NodeId path = TypePathView(tree_, n).plain_path(); path.valid()) {
        Vec<NodeId> segments = PathView(tree_, path).segments();
        if (segments.size() == 2 && PathSegmentView(tree_, segments[0]).name() == "Self" &&
            set_.count(PathSegmentView(tree_, segments[1]).name()) != 0) {
          found = true;
        }
      }
    }
    walk_children(n);
  }

 private:
  const IdentSet& set_;
};

}  // namespace

NodeId written_return_type(const Tree& tree, const SignatureView& sig) {
  NodeId ret = sig.return_type();
  return ret.valid() ? ReturnTypeView(tree, ret).type() : NodeId{};
}

void replace_impl_trait_with_infer(Tree& tree, NodeId type) {
  ReplaceImplTraitWithInfer walker(tree);
  walker.visit(type);
}

bool contains_associated_type_impl_trait(Tree& tree, Context context, NodeId type) {
  const Context::Impl* impl = context.as_impl();
  if (impl == nullptr || impl->associated_type_impl_traits == nullptr) return false;
  AssociatedTypeImplTraits walker(tree, *impl->associated_type_impl_traits);
  walker.visit(type);
  return walker.found;
}

}  // namespace tamblet
