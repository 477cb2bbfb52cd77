#include "src/bound.h"

#include "syntax/views.h"

namespace tamblet {

Str as_str(InferredBound bound) {
  switch (bound) {
    case InferredBound::Send: return "Send";
    case InferredBound::Sync: return "Sync";
  }
  // Reached only by a value outside the two enumerators; the function must still return a Str.
  return "Send";
}

void print_inferred_bound(Tree& tree, InferredBound bound, Vec<uint32_t>& out) {
  const SpanId call = SpanId::call_site();
  auto path_sep = [&] {
    // Joint ties this colon to the next one, so the pair reads as a single `::`.
    out.push_back(tree.new_punct(':', Spacing::Joint, call));
    out.push_back(tree.new_punct(':', Spacing::Alone, call));
  };
  path_sep();
  out.push_back(tree.new_ident("core", call));
  path_sep();
  out.push_back(tree.new_ident("marker", call));
  path_sep();
  out.push_back(tree.new_ident(as_str(bound), call));
}

namespace {

bool path_names_bound(const Tree& tree, NodeId path, InferredBound bound) {
  const PathView p(tree, path);
  Vec<NodeId> segments = p.segments();
  const Str name = as_str(bound);
  // A bare identifier: no leading `::`, one segment, no generic arguments.
  if (segments.size() == 1 && !p.is_global() && PathSegmentView(tree, segments[0]).is_bare()) {
    return PathSegmentView(tree, segments[0]).is(name);
  }
  // `std::marker::Send` / `core::marker::Send`, whatever the prefix and arguments.
  if (segments.size() == 3) {
    const PathSegmentView root(tree, segments[0]);
    return (root.is("std") || root.is("core")) && PathSegmentView(tree, segments[1]).is("marker") &&
           PathSegmentView(tree, segments[2]).is(name);
  }
  // Other shapes are a plain no: `marker::Send` has two segments, and `::Send` has one but is
  // global.
  return false;
}

}  // namespace

bool has_bound(const Tree& tree, NodeId supertraits, InferredBound bound) {
  if (!supertraits.valid()) return false;
  for (NodeId trait_bound : BoundsView(tree, supertraits).trait_bounds()) {
    NodeId path = tree.find(trait_bound, NodeKind::Path);
    if (path.valid() && path_names_bound(tree, path, bound)) return true;
  }
  return false;
}

namespace {

// A set of marker traits, as bits.
enum : unsigned { kNeedSend = 1u << 0, kNeedSync = 1u << 1 };

bool is_self_path_type(const Tree& tree, NodeId type) {
  if (tree.kind(type) != NodeKind::TypePath) return false;
  NodeId path = TypePathView(tree, type).plain_path();
  return path.valid() && PathView(tree, path).is_ident("Self");
}

// The last segment of a type path, whatever comes before it; invalid for
// any other type.
NodeId last_segment(const Tree& tree, NodeId type) {
  if (tree.kind(type) != NodeKind::TypePath) return NodeId{};
  NodeId path = TypePathView(tree, type).path();
  if (!path.valid()) return NodeId{};
  Vec<NodeId> segments = PathView(tree, path).segments();
  return segments.empty() ? NodeId{} : segments.back();
}

// The type of a segment's generic arguments when they are exactly one type
// (`Box<T>`, not `Box<T, A>`); else invalid.
NodeId only_type_argument(const Tree& tree, NodeId segment) {
  NodeId args = PathSegmentView(tree, segment).generic_args();
  if (!args.valid()) return NodeId{};
  Vec<NodeId> list = GenericArgsView(tree, args).args();
  if (list.size() != 1) return NodeId{};
  const NodeView arg(tree, list[0]);
  NodeId type = arg.size() == 1 ? arg.node_at(0) : NodeId{};
  return type.valid() && is_type(tree.kind(type)) ? type : NodeId{};
}

// `Arc<Self>` in the last segment of a type path.
bool is_arc_self(const Tree& tree, NodeId type) {
  NodeId last = last_segment(tree, type);
  if (!last.valid() || PathSegmentView(tree, last).name() != "Arc") return false;
  NodeId inner = only_type_argument(tree, last);
  return inner.valid() && is_self_path_type(tree, inner);
}

SelfBounds bounds_of(unsigned need) {
  SelfBounds out;
  if (need & kNeedSync) out.list[out.count++] = InferredBound::Sync;
  if (need & kNeedSend) out.list[out.count++] = InferredBound::Send;
  return out;
}

// The answer by the receiver's outermost form alone.
SelfBounds fixed_receiver_bounds(const Tree& tree, const ReceiverView& r) {
  if (r.amp_at() >= 0) return bounds_of(r.mut_at() >= 0 ? kNeedSend : kNeedSync);
  NodeId type = r.type();
  if (!type.valid()) return bounds_of(kNeedSend);
  if (tree.kind(type) == NodeKind::TypeRef) return bounds_of(TypeRefView(tree, type).is_mut() ? kNeedSend : kNeedSync);
  if (is_arc_self(tree, type)) return bounds_of(kNeedSync | kNeedSend);
  return bounds_of(kNeedSend);
}

// One step into the receiver's type: the type inside a reference or a known
// wrapper, with `need` turned into what that type must implement for the
// whole to give what was needed; invalid for any other type.
NodeId step_inside(const Tree& tree, NodeId type, unsigned& need) {
  switch (tree.kind(type)) {
    case NodeKind::TypeParen:
    case NodeKind::TypeGroup:
      return TypeParenView(tree, type).inner();
    case NodeKind::TypeRef: {
      const TypeRefView ref(tree, type);
      // `&T` is `Send`, and `Sync`, when `T: Sync`; `&mut T` is either when
      // `T` is.
      if (!ref.is_mut()) need = kNeedSync;
      return ref.node_at(ref.referent_at());
    }
    case NodeKind::TypePath: {
      NodeId last = last_segment(tree, type);
      if (!last.valid()) return NodeId{};
      const Str name = PathSegmentView(tree, last).name();
      if (name == "Arc") {
        need = kNeedSync | kNeedSend;  // `Arc<T>` is `Send`, or `Sync`, when `T` is both
      } else if (name != "Box" && name != "Pin") {
        return NodeId{};  // `Rc<T>` is neither; other wrappers are not known
      }
      return only_type_argument(tree, last);
    }
    default:
      return NodeId{};
  }
}

}  // namespace

SelfBounds receiver_bounds(const Tree& tree, NodeId receiver) {
  const ReceiverView r(tree, receiver);
  // What the type at hand must implement; the whole receiver must be `Send`.
  unsigned need = kNeedSend;
  // `&self` is `&Self`, `Send` when `Self: Sync`; `&mut self` passes it on.
  if (r.amp_at() >= 0) return bounds_of(r.mut_at() >= 0 ? need : kNeedSync);
  NodeId type = r.type();
  if (!type.valid()) return bounds_of(need);  // `self`, `mut self`
  // Each step goes one node down the type, so the walk ends.
  while (!is_self_path_type(tree, type)) {
    type = step_inside(tree, type, need);
    if (!type.valid()) return fixed_receiver_bounds(tree, r);
  }
  return bounds_of(need);
}

}  // namespace tamblet
