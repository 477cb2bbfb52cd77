// Body rewriting: the body of an `async fn` moves into `Box::pin(async move { … })`,
// with the receiver and the by-value arguments moved into the future first.
#include <optional>
#include <vector>

#include "src/expand.h"
#include "src/fragment.h"
#include "src/method_parts.h"
#include "src/receiver.h"
#include "syntax/print.h"
#include "syntax/quote.h"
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
Fill cfg_attrs(const Tree& tree, NodeId arg) {
  std::vector<Fill> attrs;
  size_t count = leading_attr_count(tree, arg);
  for (size_t i = 0; i < count; ++i) {
    NodeId attr = tree.node(arg).children[i].as_node();
    if (is_cfg_attr(tree, attr)) attrs.push_back(Fill::node(attr));
  }
  return Fill::repeat(std::move(attrs), "");
}

// Appends the statement that moves argument `position` into the future
// (possibly nothing). Sets `has_receiver` for the receiver.
void push_rebinding(Tree& tree, NodeId arg, size_t position, bool& has_receiver,
                    std::vector<uint32_t>& out) {
  auto append = [&](const std::vector<uint32_t>& run) { out.insert(out.end(), run.begin(), run.end()); };
  if (tree.kind(arg) == NodeKind::Receiver) {
    has_receiver = true;
    int self = receiver_self(tree, arg);
    if (self < 0) return;
    uint32_t self_token = tree.node(arg).children[static_cast<size_t>(self)].index;
    int m = receiver_mut(tree, arg);
    static const Template kRebindSelf("let $mut $name = $self;");
    append(kRebindSelf.instantiate(
        tree, {{"mut", m >= 0 ? Fill::ident(tree.node(arg).children[static_cast<size_t>(m)].index) : Fill::empty()},
               {"name", Fill::ident(tree.new_ident("__self", tree.tok(self_token).span))},
               {"self", Fill::ident(self_token)}}));
    return;
  }
  NodeId type = fn_arg_type(tree, arg);
  NodeId pat = fn_arg_pat(tree, arg);
  // A reference is moved by copying it: no statement needed.
  if (!pat.valid() || !type.valid() || tree.kind(type) == NodeKind::TypeRef) return;
  if (tree.kind(pat) == NodeKind::PatIdent) {
    // `ref` and a subpattern are dropped: the signature binds the plain name.
    std::optional<uint32_t> mut;
    std::optional<uint32_t> name;
    for (const Child& c : tree.node(pat).children) {
      if (tree.child_is(c, "ref")) continue;
      if (tree.child_is(c, "mut")) {
        mut = c.index;
        continue;
      }
      if (c.is_token()) name = c.index;
      break;
    }
    if (!name) return;
    static const Template kRebindName("$cfg let $mut $name = $name;");
    append(kRebindName.instantiate(tree, {{"cfg", cfg_attrs(tree, arg)},
                                          {"mut", mut ? Fill::ident(*mut) : Fill::empty()},
                                          {"name", Fill::ident(*name)}}));
    return;
  }
  uint32_t positional = positional_arg(tree, position, pat);
  if (tree.kind(pat) == NodeKind::PatWild) {
    static const Template kRebindWild("$cfg let $arg = $arg;");
    append(kRebindWild.instantiate(tree, {{"cfg", cfg_attrs(tree, arg)}, {"arg", Fill::ident(positional)}}));
    return;
  }
  // Destructure again from the positional name.
  static const Template kRebindPattern("$cfg let $pat = { let $arg = $arg; $arg };");
  append(kRebindPattern.instantiate(
      tree, {{"cfg", cfg_attrs(tree, arg)}, {"pat", Fill::node(pat)}, {"arg", Fill::ident(positional)}}));
}

bool is_inner_attr_child(const Tree& tree, const Child& c) {
  return c.is_node() && tree.kind(c.as_node()) == NodeKind::Attr && is_inner_attr(tree, c.as_node());
}

// The block with its braces, without inner attributes (which stay on the
// function body).
std::vector<uint32_t> block_tokens(Tree& tree, NodeId block) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < tree.node(block).children.size(); ++i) {
    Child c = tree.node(block).children[i];
    if (!is_inner_attr_child(tree, c)) print_child(tree, c, out);
  }
  return out;
}

// The block's statements, without braces and inner attributes.
std::vector<uint32_t> statement_tokens(Tree& tree, NodeId block) {
  std::vector<uint32_t> out;
  const size_t n = tree.node(block).children.size();
  for (size_t i = 0; i < n; ++i) {
    Child c = tree.node(block).children[i];
    if (c.is_token() && (i == 0 || i + 1 == n)) continue;  // the braces
    if (!is_inner_attr_child(tree, c)) print_child(tree, c, out);
  }
  return out;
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
  std::vector<uint32_t> rebind;
  bool has_receiver = false;
  std::vector<NodeId> args = sig_args(tree, sig);
  for (size_t i = 0; i < args.size(); ++i) push_rebinding(tree, args[i], i, has_receiver, rebind);

  // 2. Inside the future the receiver is `__self`.
  if (has_receiver) {
    ReplaceSelf replace(tree);
    replace.visit(block);
  }

  // 3. What the future runs.
  std::vector<uint32_t> inner;
  NodeId ret_type;
  if (NodeId ret = tree.find(sig, NodeKind::ReturnType); ret.valid()) {
    for (const Child& c : tree.node(ret).children) {
      if (c.is_node()) ret_type = c.as_node();
    }
  }
  if (!ret_type.valid()) {
    // (A) No return type: the body's value must be `()`.
    static const Template kUnit("$rebind let _: () = $block;");
    inner = kUnit.instantiate(tree, {{"rebind", Fill::tokens(std::move(rebind))},
                                     {"block", Fill::tokens(block_tokens(tree, block))}});
  } else if (contains_associated_type_impl_trait(tree, context, ret_type)) {
    // The output type cannot be written down: the body's value is the output.
    if (args.empty()) {
      inner = statement_tokens(tree, block);  // (B)
    } else {
      inner = std::move(rebind);  // (C)
      std::vector<uint32_t> whole = block_tokens(tree, block);
      inner.insert(inner.end(), whole.begin(), whole.end());
    }
  } else {
    // (D) The unreachable `return` fixes the future's output type before any
    // user statement runs, so a `return` in the body checks against it.
    NodeId cleaned = tree.clone(ret_type);
    replace_impl_trait_with_infer(tree, cleaned);
    static const Template kTyped(
        "if let ::core::option::Option::Some(__ret) = ::core::option::Option::None:: <$ret> { "
        "    #[allow(unreachable_code)] return __ret; "
        "} "
        "$rebind "
        "let __ret: $ret = $block; "
        "#[allow(unreachable_code)] __ret");
    inner = kTyped.instantiate(tree, {{"ret", Fill::node(cleaned)},
                                      {"rebind", Fill::tokens(std::move(rebind))},
                                      {"block", Fill::tokens(block_tokens(tree, block))}});
  }

  // 4. The wrapper, resolved where the method stands, inside the body's own
  // braces after its inner attributes.
  static const Template kWrapper("Box::pin(async move { $inner })");
  std::vector<uint32_t> wrapper = kWrapper.instantiate(tree, async_span, {{"inner", Fill::tokens(std::move(inner))}});
  std::vector<uint32_t> body;
  body.push_back(tree.node(block).children.front().index);
  for (size_t i = 0; i < tree.node(block).children.size(); ++i) {
    Child c = tree.node(block).children[i];
    if (is_inner_attr_child(tree, c)) print_child(tree, c, body);
  }
  body.insert(body.end(), wrapper.begin(), wrapper.end());
  body.push_back(tree.node(block).children.back().index);
  static const Template kBody("$body");
  std::vector<uint32_t> run = kBody.instantiate(tree, {{"body", Fill::tokens(std::move(body))}});

  // 5. The new statement list, inside the body's own braces.
  ASSIGN_OR_RETURN(NodeId parsed, parse_fragment(tree, run, [](Parser& p) { return p.parse_block(); }));
  tree.node(block).children = tree.node(parsed).children;
  return {};
}

}  // namespace tamblet
