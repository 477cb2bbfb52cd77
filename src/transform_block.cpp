// Body rewriting: the body of an `async fn` moves into `Box::pin(async move { … })`,
// with the receiver and the by-value arguments moved into the future first.
#include <optional>
#include <vector>

#include "src/expand.h"
#include "src/fragment.h"
#include "src/method_parts.h"
#include "src/receiver.h"
#include "syntax/walk.h"

namespace tamblet {

namespace {

SpanId call_site() { return SpanId::call_site(); }

// Replaces every `impl Trait` type by `_` carrying the span of `impl`; its
// bounds (and any `impl Trait` inside them) go with it.
class ReplaceImplTraitWithInfer : public VisitMut {
 public:
  explicit ReplaceImplTraitWithInfer(Tree& tree) : VisitMut(tree) {}

  void visit_TypeImpl(NodeId n) override {
    const auto& kids = tree_.node(n).children;
    SpanId impl_span = !kids.empty() && kids[0].is_token() ? tree_.tok(kids[0].index).span : call_site();
    uint32_t infer = tree_.new_ident("_", impl_span);
    Node& node = tree_.node(n);
    node.kind = NodeKind::TypeInfer;
    node.children = {Child::token(infer)};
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
      const auto& kids = tree_.node(n).children;
      if (kids.size() == 1 && kids[0].is_node()) {
        std::vector<NodeId> segments = path_segments(tree_, kids[0].as_node());
        if (segments.size() == 2 && segment_name(tree_, segments[0]) == "Self" &&
            set_.count(segment_name(tree_, segments[1])) != 0) {
          found = true;
        }
      }
    }
    walk_children(n);
  }

 private:
  const IdentSet& set_;
};

// The cfg attributes of an argument, which must also govern its rebinding.
void push_cfg_attrs(Fragment& f, NodeId arg) {
  Tree& tree = f.tree();
  size_t attrs = leading_attr_count(tree, arg);
  for (size_t i = 0; i < attrs; ++i) {
    NodeId attr = tree.node(arg).children[i].as_node();
    if (is_cfg_attr(tree, attr)) f.node(attr);
  }
}

// The statement that moves argument `position` into the future (possibly
// nothing). Sets `has_receiver` for the receiver.
void push_rebinding(Fragment& f, NodeId arg, size_t position, bool& has_receiver) {
  Tree& tree = f.tree();
  const SpanId cs = call_site();
  if (tree.kind(arg) == NodeKind::Receiver) {
    has_receiver = true;
    int self = receiver_self(tree, arg);
    if (self < 0) return;
    uint32_t self_token = tree.node(arg).children[static_cast<size_t>(self)].index;
    f.ident("let", cs);
    if (int m = receiver_mut(tree, arg); m >= 0) f.child(tree.node(arg).children[static_cast<size_t>(m)]);
    f.ident("__self", tree.tok(self_token).span).punct("=", cs).token(self_token).punct(";", cs);
    return;
  }
  NodeId type = fn_arg_type(tree, arg);
  NodeId pat = fn_arg_pat(tree, arg);
  // A reference is moved by copying it: no statement needed.
  if (!pat.valid() || !type.valid() || tree.kind(type) == NodeKind::TypeRef) return;
  if (tree.kind(pat) == NodeKind::PatIdent) {
    // `ref` and a subpattern are dropped: the signature binds the plain name.
    std::optional<Child> mut;
    std::optional<Child> name;
    for (const Child& c : tree.node(pat).children) {
      if (tree.child_is(c, "ref")) continue;
      if (tree.child_is(c, "mut")) {
        mut = c;
        continue;
      }
      if (c.is_token()) name = c;
      break;
    }
    if (!name) return;
    push_cfg_attrs(f, arg);
    f.ident("let", cs);
    if (mut) f.child(*mut);
    f.child(*name).punct("=", cs).child(*name).punct(";", cs);
    return;
  }
  uint32_t positional = positional_arg(tree, position, pat);
  push_cfg_attrs(f, arg);
  if (tree.kind(pat) == NodeKind::PatWild) {
    f.ident("let", cs).token(positional).punct("=", cs).token(positional).punct(";", cs);
    return;
  }
  // Destructure again from the positional name.
  f.ident("let", cs).node(pat).punct("=", cs);
  f.open(Delim::Brace, cs);
  f.ident("let", cs).token(positional).punct("=", cs).token(positional).punct(";", cs);
  f.token(positional);
  f.close();
  f.punct(";", cs);
}

// The block with its braces, without inner attributes (which stay on the
// function body).
void push_block(Fragment& f, NodeId block) {
  for (const Child& c : f.tree().node(block).children) {
    if (c.is_node() && f.tree().kind(c.as_node()) == NodeKind::Attr &&
        is_inner_attr(f.tree(), c.as_node())) {
      continue;
    }
    f.child(c);
  }
}

// The block's statements, without braces and inner attributes.
void push_statements(Fragment& f, NodeId block) {
  const auto& kids = f.tree().node(block).children;
  for (size_t i = 0; i < kids.size(); ++i) {
    const Child& c = kids[i];
    if (c.is_token() && (i == 0 || i + 1 == kids.size())) continue;  // the braces
    if (c.is_node() && f.tree().kind(c.as_node()) == NodeKind::Attr &&
        is_inner_attr(f.tree(), c.as_node())) {
      continue;
    }
    f.child(c);
  }
}

void push_allow_unreachable(Fragment& f) {
  const SpanId cs = call_site();
  f.punct("#", cs).open(Delim::Bracket, cs).ident("allow", cs);
  f.open(Delim::Paren, cs).ident("unreachable_code", cs).close();
  f.close();
}

}  // namespace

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

Status transform_block(Tree& tree, Context context, NodeId sig, NodeId block) {
  const SpanId cs = call_site();
  int async_at = child_token_index(tree, sig, "async");
  if (async_at < 0) return Error::at(cs, "internal error: the body to rewrite is not `async`");
  const SpanId async_span = tree.tok(tree.node(sig).children[static_cast<size_t>(async_at)].index).span;
  const auto& block_kids = tree.node(block).children;
  if (block_kids.size() < 2 || !block_kids.front().is_token() || !block_kids.back().is_token()) {
    return Error::at(cs, "internal error: a body without braces");
  }

  // 1. Move the receiver and the by-value arguments into the future.
  Fragment rebind(tree);
  bool has_receiver = false;
  std::vector<NodeId> args = sig_args(tree, sig);
  for (size_t i = 0; i < args.size(); ++i) push_rebinding(rebind, args[i], i, has_receiver);

  // 2. Inside the future the receiver is `__self`.
  if (has_receiver) {
    ReplaceSelf replace(tree);
    replace.visit(block);
  }

  // 3. What the future runs.
  Fragment inner(tree);
  NodeId ret_type;
  if (NodeId ret = tree.find(sig, NodeKind::ReturnType); ret.valid()) {
    for (const Child& c : tree.node(ret).children) {
      if (c.is_node()) ret_type = c.as_node();
    }
  }
  if (!ret_type.valid()) {
    // (A) No return type: the body's value must be `()`.
    inner.tokens(rebind.sequence());
    inner.ident("let", cs).ident("_", cs).punct(":", cs).open(Delim::Paren, cs).close().punct("=", cs);
    push_block(inner, block);
    inner.punct(";", cs);
  } else if (contains_associated_type_impl_trait(tree, context, ret_type)) {
    // The type cannot be written down: let the body's value be the output.
    if (args.empty()) {
      push_statements(inner, block);  // (B)
    } else {
      inner.tokens(rebind.sequence());  // (C)
      push_block(inner, block);
    }
  } else {
    // (D) The unreachable `return` fixes the future's output type before any
    // user statement runs, so `return` inside the body checks against it.
    NodeId cleaned = tree.clone(ret_type);
    replace_impl_trait_with_infer(tree, cleaned);
    inner.ident("if", cs).ident("let", cs);
    inner.punct("::", cs).ident("core", cs).punct("::", cs).ident("option", cs).punct("::", cs)
        .ident("Option", cs).punct("::", cs).ident("Some", cs);
    inner.open(Delim::Paren, cs).ident("__ret", cs).close();
    inner.punct("=", cs);
    inner.punct("::", cs).ident("core", cs).punct("::", cs).ident("option", cs).punct("::", cs)
        .ident("Option", cs).punct("::", cs).ident("None", cs).punct("::", cs).punct("<", cs);
    inner.node(cleaned).punct(">", cs);
    inner.open(Delim::Brace, cs);
    push_allow_unreachable(inner);
    inner.ident("return", cs).ident("__ret", cs).punct(";", cs);
    inner.close();
    inner.tokens(rebind.sequence());
    inner.ident("let", cs).ident("__ret", cs).punct(":", cs).node(cleaned).punct("=", cs);
    push_block(inner, block);
    inner.punct(";", cs);
    push_allow_unreachable(inner);
    inner.ident("__ret", cs);
  }

  // 4. The wrapper, resolved where the method stands.
  const SpanId s = async_span;
  Fragment body(tree);
  body.token(tree.node(block).children.front().index);
  for (const Child& c : tree.node(block).children) {
    if (c.is_node() && tree.kind(c.as_node()) == NodeKind::Attr && is_inner_attr(tree, c.as_node())) {
      body.child(c);
    }
  }
  body.ident("Box", s).punct("::", s).ident("pin", s).open(Delim::Paren, s);
  body.ident("async", s).ident("move", s).open(Delim::Brace, s);
  body.tokens(inner.sequence());
  body.close().close();
  body.token(tree.node(block).children.back().index);

  // 5. The new statement list, inside the body's own braces.
  ASSIGN_OR_RETURN(NodeId parsed, body.parse([](Parser& p) { return p.parse_block(); }));
  tree.node(block).children = tree.node(parsed).children;
  return {};
}

}  // namespace tamblet
