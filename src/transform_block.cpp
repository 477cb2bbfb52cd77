// Body rewriting: the body of an `async fn` moves into `Box::pin(async move { … })`,
// with the receiver and the by-value arguments moved into the future first.

#include "src/expand.h"
#include "src/fragment.h"
#include "src/memo.h"
#include "src/receiver.h"
#include "src/shape.h"
#include "syntax/build.h"
#include "syntax/quote.h"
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
  return Fill::repeat(std::move(attrs), "");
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

// Appends the statement that moves argument `position` into the future
// (possibly nothing). Sets `has_receiver` for the receiver.
Status push_rebinding(Tree& tree, NodeId arg, size_t position, bool& has_receiver,
                      Children& out) {
  if (tree.kind(arg) == NodeKind::Receiver) {
    has_receiver = true;
    const ReceiverView r(tree, arg);
    int self = r.self_at();
    if (self < 0) return {};
    uint32_t self_token = r.token_at(static_cast<size_t>(self));
    int m = r.mut_at();
    Optional<uint32_t> mut;
    if (m >= 0) mut = r.token_at(static_cast<size_t>(m));
    // `let $mut __self = self;`, the name out of the user's namespace as in
    // the body (see prepend_underscore_to_self).
    uint32_t name = tree.new_ident("__self", receiver_name_span(tree, tree.tok(self_token).span));
    out.push_back(Child::node(rebinding_stmt(tree, NodeId{}, mut, name, self_token)));
    return {};
  }
  const FnArgView a(tree, arg);
  NodeId type = a.type();
  NodeId pat = a.pat();
  // A reference is moved by copying it: no statement needed.
  if (!pat.valid() || !type.valid() || tree.kind(type) == NodeKind::TypeRef) return {};
  if (tree.kind(pat) == NodeKind::PatIdent) {
    // `ref` and a subpattern are dropped: the signature binds the plain name.
    const PatIdentView binding(tree, pat);
    const int m = binding.mut_at();
    Optional<uint32_t> mut;
    if (m >= 0) mut = binding.token_at(static_cast<size_t>(m));
    const uint32_t name = binding.name();
    if (name == kNoOrigin) return {};
    // `$cfg let $mut $name = $name;`
    out.push_back(Child::node(rebinding_stmt(tree, arg, mut, name, name)));
    return {};
  }
  uint32_t positional = positional_arg(tree, position, pat);
  if (tree.kind(pat) == NodeKind::PatWild) {
    // `$cfg let $arg = $arg;`
    out.push_back(Child::node(rebinding_stmt(tree, arg, {}, positional, positional)));
    return {};
  }
  // Destructure again from the positional name.
  static const Template kRebindPattern("{ $cfg let $pat = { let $arg = $arg; $arg }; }");
  Vec<uint32_t> run = kRebindPattern.instantiate(
      tree, {{"cfg", cfg_attrs(tree, arg)}, {"pat", Fill::node(pat)}, {"arg", Fill::ident(positional)}});
  ASSIGN_OR_RETURN(NodeId block, parse_fragment(tree, run, [](Parser& p) { return p.parse_block(); }));
  const auto& stmts = tree.node(block).children;
  out.insert(out.end(), stmts.begin() + 1, stmts.end() - 1);
  return {};
}

// The wrapper `{ Box::pin(async move {}) }` with every token at `span`, and
// (in `future_block`) the block of its `async move`: copied in the first time
// in an invocation; after that a whole copy at the method's span, or an
// instance when the span is the kept copy's.
Result<NodeId> wrapper_shape(Tree& tree, Memo& memo, SpanId span, NodeId& future_block) {
  static const Shape kWrapper([](Tree& t) -> Result<Kept> {
    const Template text("{ Box::pin(async move {}) }");
    Kept kept;
    ASSIGN_OR_RETURN(kept.node, parse_fragment(t, text.instantiate(t, {}), [](Parser& p) { return p.parse_block(); }));
    NodeId future = first_of_kind(t, kept.node, NodeKind::ExprAsync);
    kept.marks[0] = future.valid() ? t.find(future, NodeKind::Block) : NodeId{};
    RETURN_ERROR_UNLESS(kept.marks[0].valid() && t.node(kept.marks[0]).children.size() == 2,
                        "the future's block is missing");
    return kept;
  });
  ASSIGN_OR_RETURN(Kept kept, kWrapper.kept_in(tree, memo, span));
  const auto& kids = tree.node(kept.node).children;
  RETURN_ERROR_UNLESS(!kids.empty() && kids.front().is_token(), "the wrapper's braces are missing");
  Kept wrapper = tree.tok(kids.front().index).span == span  // the tokens can be shared
                           ? kWrapper.instance(tree, kept)
                           : kWrapper.copy_at(tree, kept, span);
  future_block = wrapper.marks[0];
  return wrapper.node;
}

// Where the user's nodes go in a form of the future.
struct FormMarks {
  NodeId body;      // the ExprPath placeholder of the body
  NodeId types[2];  // the TypePath placeholders of the output type (Typed only)
};

// A form of the future from its text: a block whose placeholders are
// call-site identifiers, marked (the body, then the output types if `typed`).
Result<Kept> build_form(Tree& t, Str text, bool typed) {
  const Template form(text);
  const SpanId cs = SpanId::call_site();
  auto body_mark = [&] { return Fill::ident(t.new_ident(kBodyPlaceholder, cs)); };
  auto type_mark = [&] { return Fill::ident(t.new_ident(kTypePlaceholder, cs)); };
  Vec<uint32_t> run =
      form.instantiate(t, {{"ret", type_mark()}, {"ret2", type_mark()}, {"block", body_mark()}});
  Kept kept;
  ASSIGN_OR_RETURN(kept.node, parse_fragment(t, run, [](Parser& p) { return p.parse_block(); }));
  kept.marks[0] = last_placeholder(t, kept.node, NodeKind::ExprPath, kBodyPlaceholder);
  RETURN_ERROR_UNLESS(kept.marks[0].valid(), "the body placeholder is missing");
  if (typed) {
    Vec<NodeId> types = placeholders(t, kept.node, NodeKind::TypePath, kTypePlaceholder);
    RETURN_ERROR_UNLESS(types.size() == 2, "the output type placeholders are missing");
    kept.marks[1] = types[0];
    kept.marks[2] = types[1];
  }
  return kept;
}

// The statements of a form of the future: copied in the first time in an
// invocation; each use gets an instance (new nodes down to its placeholders).
Result<NodeId> form_shape(Tree& tree, Memo& memo, const Shape& form, FormMarks& marks) {
  ASSIGN_OR_RETURN(Kept kept, form.kept_in(tree, memo, SpanId::call_site()));
  Kept copy = form.instance(tree, kept);
  marks = FormMarks{copy.marks[0], {copy.marks[1], copy.marks[2]}};
  return copy.node;
}

bool is_inner_attr_child(const Tree& tree, const Child& c) {
  return c.is_node() && tree.kind(c.as_node()) == NodeKind::Attr && AttrView(tree, c.as_node()).is_inner();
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
  Memo own;
  Memo& memo = context.memo != nullptr ? *context.memo : own;
  const SignatureView view(tree, sig);
  int async_at = view.async_at();
  RETURN_ERROR_UNLESS(async_at >= 0, "the body to rewrite is not `async`");
  const SpanId async_span = tree.tok(view.token_at(static_cast<size_t>(async_at))).span;
  RETURN_ERROR_UNLESS(BlockView(tree, block).has_braces(), "a body without braces");

  // 1. Move the receiver and the by-value arguments into the future.
  Children rebind;
  bool has_receiver = false;
  Vec<NodeId> args = view.args();
  for (size_t i = 0; i < args.size(); ++i) TRY(push_rebinding(tree, args[i], i, has_receiver, rebind));

  // 2. Inside the future the receiver is `__self`.
  if (has_receiver) {
    ReplaceSelf replace(tree);
    replace.visit(block);
  }

  // The user's block as the future runs it: its braces and statements. Its
  // inner attributes stay on the function body.
  // (The inner attributes stand right after the opening brace.)
  Children inner_attrs;
  NodeId user_block;
  {
    const auto& kids = tree.node(block).children;
    size_t first = 1;
    while (first + 1 < kids.size() && is_inner_attr_child(tree, kids[first])) inner_attrs.push_back(kids[first++]);
    user_block = build::block(tree, kids.front().index, kids.data() + first, kids.size() - 1 - first,
                              kids.back().index);
  }
  // 3. What the future runs: the statements of one of the forms below, with
  // placeholders where the user's nodes go, and the rebinding statements.
  NodeId ret_type;
  if (NodeId ret = view.return_type(); ret.valid()) ret_type = ReturnTypeView(tree, ret).type();
  enum class Form { Unit, Statements, Block, Typed } form;
  const Shape* form_shape_of = nullptr;
  NodeId cleaned;
  if (!ret_type.valid()) {
    // (A) No return type: the body's value must be `()`.
    form = Form::Unit;
    static const Shape kUnit([](Tree& t) { return build_form(t, "{ let _: () = $block; }", false); });
    form_shape_of = &kUnit;
  } else if (contains_associated_type_impl_trait(tree, context, ret_type)) {
    // The output type cannot be written down: the body's value is the output.
    if (args.empty()) {
      form = Form::Statements;  // (B): the statements go in as they are
    } else {
      form = Form::Block;  // (C)
      static const Shape kThen([](Tree& t) { return build_form(t, "{ $block }", false); });
      form_shape_of = &kThen;
    }
  } else {
    // (D) The unreachable `return` fixes the future's output type before any
    // user statement runs, so a `return` in the body checks against it. The
    // rebinding statements follow the `if`.
    form = Form::Typed;
    cleaned = tree.clone(ret_type);
    replace_impl_trait_with_infer(tree, cleaned);
    static const Shape kTyped([](Tree& t) {
      return build_form(t,
                        "{ "
                        "if let ::core::option::Option::Some(__ret) = ::core::option::Option::None:: <$ret> { "
                        "    #[allow(unreachable_code)] return __ret; "
                        "} "
                        "let __ret: $ret2 = $block; "
                        "#[allow(unreachable_code)] __ret "
                        "}",
                        true);
    });
    form_shape_of = &kTyped;
  }

  // 4. The wrapper, resolved where the method stands.
  NodeId future_block;
  ASSIGN_OR_RETURN(NodeId wrapper, wrapper_shape(tree, memo, async_span, future_block));
  // The future's statements, between its braces.
  Children future_stmts;
  if (form == Form::Statements) {
    const auto& stmts = tree.node(user_block).children;
    future_stmts.assign(stmts.begin() + 1, stmts.end() - 1);
  } else {
    FormMarks marks;
    ASSIGN_OR_RETURN(NodeId shape, form_shape(tree, memo, *form_shape_of, marks));
    const auto& shape_kids = tree.node(shape).children;
    Children form_stmts(shape_kids.begin() + 1, shape_kids.end() - 1);
    if (form == Form::Typed) {
      NodeId copy = tree.clone(cleaned);
      tree.node(marks.types[0]) = tree.node(copy);
      tree.node(marks.types[1]) = tree.node(cleaned);
    }
    build::become_expr_block(tree, marks.body, user_block);

    const size_t rebind_at = form == Form::Typed ? 1 : 0;
    RETURN_ERROR_UNLESS(form_stmts.size() >= rebind_at, "the future's statements are missing");
    future_stmts.assign(form_stmts.begin(), form_stmts.begin() + rebind_at);
    future_stmts.insert(future_stmts.end(), rebind.begin(), rebind.end());
    future_stmts.insert(future_stmts.end(), form_stmts.begin() + rebind_at, form_stmts.end());
  }
  {
    auto& kids = tree.node(future_block).children;
    kids.insert(kids.end() - 1, future_stmts.begin(), future_stmts.end());
  }

  // 5. The body keeps its braces and inner attributes; the wrapper is its
  // statement list.
  Children body;
  body.push_back(tree.node(block).children.front());
  body.insert(body.end(), inner_attrs.begin(), inner_attrs.end());
  const auto& stmts = tree.node(wrapper).children;
  body.insert(body.end(), stmts.begin() + 1, stmts.end() - 1);
  body.push_back(tree.node(block).children.back());
  tree.node(block).children.assign(body.begin(), body.end());
  return {};
}

}  // namespace tamblet
