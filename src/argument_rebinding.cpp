// Argument rebinding: `let` statements at the top of the future that move the
// receiver (as `__self`) and each by-value argument into it.

#include "src/argument_rebinding.h"
#include "src/expand.h"
#include "src/fragment.h"
#include "src/receiver.h"
#include "syntax/build.h"
#include "syntax/child_range.h"
#include "syntax/lazy.h"
#include "syntax/moves.h"
#include "syntax/quote.h"
#include "syntax/views.h"
#include "syntax/walk.h"

namespace tamblet {

namespace {

// Whether an Attr node is `#[cfg(…)]`: a path that is exactly the identifier
// `cfg` (no leading `::`, one segment, no generic arguments).
bool is_cfg_attr(const Tree& tree, NodeId attr) {
  NodeId path = AttrView(tree, attr).path();
  return path.valid() && PathView(tree, path).is_ident("cfg");
}

// The cfg attributes of an argument, which must also govern its rebinding.
Vec<NodeId> cfg_attrs_of(const Tree& tree, NodeId arg) {
  Vec<NodeId> out;
  const NodeView a(tree, arg);
  for (size_t i = 0, count = a.attr_count(); i < count; ++i) {
    if (is_cfg_attr(tree, a.node_at(i))) out.push_back(a.node_at(i));
  }
  return out;
}

Fill cfg_attrs(const Tree& tree, NodeId arg) {
  Vec<Fill> attrs;
  for (NodeId attr : cfg_attrs_of(tree, arg)) attrs.push_back(Fill::node(attr));
  return Fill::repeat(tamblet::move(attrs), "");
}

// `$cfg let $mut $name = $value;`: copies of the argument's cfg attributes,
// call-site `let`, `=` and `;`, the pattern `mut`? name and the path
// expression `value`.
NodeId rebinding_stmt(Tree& tree, NodeId arg, Optional<uint32_t> mut, uint32_t name, uint32_t value) {
  Vec<NodeId> attrs;
  if (arg.valid()) {
    for (NodeId attr : cfg_attrs_of(tree, arg)) attrs.push_back(tree.clone(attr));
  }
  NodeId pat = build::pat_ident(tree, mut, name);
  NodeId expr = build::one_word_path(tree, NodeKind::ExprPath, value);
  return build::let_stmt(tree, attrs, pat, expr, SpanId::call_site());
}

// `let $mut __self = self;` for the receiver (nothing for a malformed one),
// the name out of the user's namespace as in the body (see
// prepend_underscore_to_self).
void push_receiver_rebinding(Tree& tree, NodeId receiver, Children& out) {
  const ReceiverView r(tree, receiver);
  const uint32_t self_token = r.self_token();
  if (self_token == kNoOrigin) return;
  Optional<uint32_t> mut;
  if (uint32_t m = r.mut_token(); m != kNoOrigin) mut = m;
  uint32_t name = tree.new_ident("__self", receiver_name_span(tree, tree.tok(self_token).span));
  out.push_back(Child::node(rebinding_stmt(tree, NodeId{}, mut, name, self_token)));
}

// `$cfg let $mut $name = $name;` for `mut? name` (`ref` and a subpattern are
// dropped: the signature binds the plain name).
void push_name_rebinding(Tree& tree, NodeId arg, NodeId pat, Children& out) {
  const PatIdentView binding(tree, pat);
  Optional<uint32_t> mut;
  if (uint32_t m = binding.mut_token(); m != kNoOrigin) mut = m;
  const uint32_t name = binding.name();
  if (name == kNoOrigin) return;
  out.push_back(Child::node(rebinding_stmt(tree, arg, mut, name, name)));
}

// Whether a pattern binds a name by `ref mut`, which borrows mutably from
// the value it destructures.
class HasRefMutBinding : public VisitMut {
 public:
  explicit HasRefMutBinding(Tree& tree) : VisitMut(tree) {}

  bool found = false;

  void visit_PatIdent(NodeId n) override {
    const PatIdentView binding(tree_, n);
    if (binding.is_ref() && binding.mut_at() >= 0) found = true;
    walk_children(n);
  }
};

// `$cfg let $mut $arg = $arg; $cfg let $pat = $arg;`: the argument moves into
// the future whole and the pattern destructures it there, as the compiler
// does for a native `async fn`, so the parts the pattern leaves unbound (`_`,
// `..`) stay in the argument and drop when the body ends, after its locals.
// The argument is `mut` when a `ref mut` binding borrows from it.
Status push_destructuring_rebinding(Tree& tree, NodeId arg, NodeId pat, uint32_t positional,
                                    Children& out) {
  static const Lazy<Template> kRebindPattern("{ $cfg let $mut $arg = $arg; $cfg_again let $pat = $arg; }");
  HasRefMutBinding ref_mut(tree);
  ref_mut.visit(pat);
  Fill mut = ref_mut.found ? Fill::ident(tree.new_ident("mut", SpanId::call_site())) : Fill::empty();
  Vec<uint32_t> run = kRebindPattern->instantiate(tree, {{"cfg", cfg_attrs(tree, arg)},
                                                         {"mut", tamblet::move(mut)},
                                                         {"cfg_again", cfg_attrs(tree, arg)},
                                                         {"pat", Fill::node(pat)},
                                                         {"arg", Fill::ident(positional)}});
  ASSIGN_OR_RETURN(NodeId block, parse_fragment(tree, run, [](Parser& p) { return p.parse_block(); }));
  const ChildRange stmts = BlockView(tree, block).stmts();
  out.insert(out.end(), stmts.begin(), stmts.end());
  return {};
}

// Appends the statement that moves argument `position` into the future
// (possibly nothing). Sets `has_receiver` for the receiver.
Status push_rebinding(Tree& tree, NodeId arg, size_t position, bool& has_receiver,
                      Children& out) {
  if (tree.kind(arg) == NodeKind::Receiver) {
    has_receiver = true;
    push_receiver_rebinding(tree, arg, out);
    return {};
  }
  const FnArgView a(tree, arg);
  NodeId type = a.type();
  NodeId pat = a.pat();
  // A reference is moved by copying it: no statement needed.
  if (!pat.valid() || !type.valid() || tree.kind(type) == NodeKind::TypeRef) return {};
  if (tree.kind(pat) == NodeKind::PatIdent) {
    push_name_rebinding(tree, arg, pat, out);
    return {};
  }
  uint32_t positional = positional_arg(tree, position, pat);
  if (tree.kind(pat) == NodeKind::PatWild) {
    // `$cfg let $arg = $arg;`
    out.push_back(Child::node(rebinding_stmt(tree, arg, {}, positional, positional)));
    return {};
  }
  return push_destructuring_rebinding(tree, arg, pat, positional, out);
}

}  // namespace

Status rebind_arguments(Tree& tree, const Vec<NodeId>& args, Rebinding& rebind) {
  for (size_t i = 0; i < args.size(); ++i) {
    TRY(push_rebinding(tree, args[i], i, rebind.has_receiver, rebind.stmts));
  }
  return {};
}

}  // namespace tamblet
