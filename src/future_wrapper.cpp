// The wrapper and the forms of the future: the shapes every method's body is
// built from, the user's block and output type put in their places, and where
// the result's tokens point the compiler at.

#include "src/future_wrapper.h"
#include "src/fragment.h"
#include "src/return_type.h"
#include "src/shape.h"
#include "syntax/build.h"
#include "syntax/child_range.h"
#include "syntax/lazy.h"
#include "syntax/quote.h"
#include "syntax/vec.h"

namespace tamblet {

namespace {

// The wrapper `{ Box::pin(async move {}) }` with every token at `span`, and
// (in `future_block`) the block of its `async move`: copied in the first time
// in an invocation; after that a whole copy at the method's span, or an
// instance when the span is the kept copy's.
Result<NodeId> wrapper_shape(Tree& tree, Memo& memo, SpanId span, NodeId& future_block) {
  static const Lazy<Shape> kWrapper([](Tree& t) -> Result<Kept> {
    const Template text("{ Box::pin(async move {}) }");
    Kept kept;
    ASSIGN_OR_RETURN(kept.node, parse_fragment(t, text.instantiate(t, {}), [](Parser& p) { return p.parse_block(); }));
    NodeId future = first_of_kind(t, kept.node, NodeKind::ExprAsync);
    kept.marks[0] = future.valid() ? t.find(future, NodeKind::Block) : NodeId{};
    RETURN_ERROR_UNLESS(kept.marks[0].valid() && t.node(kept.marks[0]).children.size() == 2,
                        "the future's block is missing");
    return kept;
  });
  ASSIGN_OR_RETURN(Kept kept, kWrapper->kept_in(tree, memo, span));
  const uint32_t open = BlockView(tree, kept.node).open();
  RETURN_ERROR_UNLESS(open != kNoOrigin, "the wrapper's braces are missing");
  Kept wrapper = tree.tok(open).span == span  // the tokens can be shared
                           ? kWrapper->instance(tree, kept)
                           : kWrapper->copy_at(tree, kept, span);
  future_block = wrapper.marks[0];
  return wrapper.node;
}

// The binding of the future's output.
constexpr Str kResultName = "__ret";

// Where the user's nodes go in a form of the future, and the nodes of the
// result that take their places from the user's code.
struct FormMarks {
  NodeId body;      // the ExprPath placeholder of the body
  NodeId types[2];  // the TypePath placeholders of the output type (Typed only)
  NodeId result;    // the StmtLocal that binds the body's value (Unit, Typed)
  NodeId early;     // the `__ret` of the unreachable `return __ret` (Typed)
  NodeId output;    // the future's final `__ret` (Typed)
};

// The marks of a form, in the Kept's order.
enum FormMark : size_t { kBody, kType0, kType1, kResult, kEarly, kOutput };
static_assert(kOutput < Kept::kMaxMarks, "a form's marks do not fit");

// The path expressions `__ret` of a form, attributes allowed, in order.
Vec<NodeId> uses_of_result(const Tree& t, NodeId form) {
  Vec<NodeId> out;
  Vec<NodeId> stack = Vec<NodeId>::of(form);
  while (!stack.empty()) {
    const NodeId n = stack.back();
    stack.pop_back();
    const auto& kids = t.node(n).children;
    if (t.kind(n) == NodeKind::ExprPath && !kids.empty() && kids.back().is_node()) {
      const NodeId path = kids.back().as_node();
      if (t.kind(path) == NodeKind::Path && PathView(t, path).is_ident(kResultName)) out.push_back(n);
    }
    for (size_t i = kids.size(); i-- > 0;) {
      if (kids[i].is_node()) stack.push_back(kids[i].as_node());
    }
  }
  return out;
}

// A form of the future from its text: a block whose placeholders are
// call-site identifiers, marked (the body, the result binding, then the
// output types and both uses of `__ret` if `typed`).
Result<Kept> build_form(Tree& t, Str text, bool typed) {
  const Template form(text);
  const SpanId cs = SpanId::call_site();
  auto body_mark = [&] { return Fill::ident(t.new_ident(kBodyPlaceholder, cs)); };
  auto type_mark = [&] { return Fill::ident(t.new_ident(kTypePlaceholder, cs)); };
  Vec<uint32_t> run =
      form.instantiate(t, {{"ret", type_mark()}, {"ret2", type_mark()}, {"block", body_mark()}});
  Kept kept;
  ASSIGN_OR_RETURN(kept.node, parse_fragment(t, run, [](Parser& p) { return p.parse_block(); }));
  kept.marks[kBody] = last_placeholder(t, kept.node, NodeKind::ExprPath, kBodyPlaceholder);
  RETURN_ERROR_UNLESS(kept.marks[kBody].valid(), "the body placeholder is missing");
  kept.marks[kResult] = first_of_kind(t, kept.node, NodeKind::StmtLocal);
  if (typed) {
    Vec<NodeId> types = placeholders(t, kept.node, NodeKind::TypePath, kTypePlaceholder);
    RETURN_ERROR_UNLESS(types.size() == 2, "the output type placeholders are missing");
    kept.marks[kType0] = types[0];
    kept.marks[kType1] = types[1];
    Vec<NodeId> uses = uses_of_result(t, kept.node);
    RETURN_ERROR_UNLESS(uses.size() == 2 && kept.marks[kResult].valid(), "the result binding is missing");
    kept.marks[kEarly] = uses[0];
    kept.marks[kOutput] = uses[1];
  }
  return kept;
}

// The statements of a form of the future: copied in the first time in an
// invocation; each use gets an instance (new nodes down to its placeholders).
Result<NodeId> form_shape(Tree& tree, Memo& memo, const Shape& form, FormMarks& marks) {
  ASSIGN_OR_RETURN(Kept kept, form.kept_in(tree, memo, SpanId::call_site()));
  Kept copy = form.instance(tree, kept);
  marks = FormMarks{copy.marks[kBody], {copy.marks[kType0], copy.marks[kType1]}, copy.marks[kResult],
                    copy.marks[kEarly], copy.marks[kOutput]};
  return copy.node;
}

// The forms of the future: what its statements are made of, chosen by the
// return type.
enum class Form {
  Unit,        // (A) no return type: the body's value must be `()`
  Statements,  // (B) the body's statements as they are
  Block,       // (C) the rebinding, then the body
  Typed,       // (D) the output type fixed first, then the rebinding and the body
};

struct FutureForm {
  Form form = Form::Unit;
  const Shape* shape = nullptr;  // the form's statements, except for (B)
  NodeId output;                 // (D): the return type with `impl Trait` as `_`
};

const Shape& unit_form() {
  static const Lazy<Shape> kUnit([](Tree& t) { return build_form(t, "{ let _: () = $block; }", false); });
  return *kUnit;
}

const Shape& block_form() {
  static const Lazy<Shape> kThen([](Tree& t) { return build_form(t, "{ $block }", false); });
  return *kThen;
}

// The unreachable `return` fixes the future's output type before any user
// statement runs, so a `return` in the body checks against it. The rebinding
// statements follow the `if`.
const Shape& typed_form() {
  static const Lazy<Shape> kTyped([](Tree& t) {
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
  return *kTyped;
}

// The form for the method's return type. When the output type cannot be
// written down (it names an associated `impl Trait` type), the body's value
// is the output.
FutureForm choose_form(Tree& tree, const Context& context, const SignatureView& sig, size_t arg_count) {
  const NodeId ret_type = written_return_type(tree, sig);
  if (!ret_type.valid()) return {Form::Unit, &unit_form(), {}};
  if (contains_associated_type_impl_trait(tree, context, ret_type)) {
    if (arg_count == 0) return {Form::Statements, nullptr, {}};
    return {Form::Block, &block_form(), {}};
  }
  NodeId output = tree.clone(ret_type);
  replace_impl_trait_with_infer(tree, output);
  return {Form::Typed, &typed_form(), output};
}

// The body as the future runs it: a block of the body's braces and
// statements. (Its inner attributes stay on the function body.)
NodeId user_block_of(Tree& tree, NodeId body) {
  const BlockParts parts = BlockView(tree, body).parts();
  return build::block(tree, parts.open, parts.stmts.begin(), parts.stmts.size(), parts.close);
}

// The statements of a form with the rebinding statements after the first
// `skip` of them.
Children with_rebinding(ChildRange form_stmts, size_t skip, const Children& rebind) {
  Children out;
  out.assign(form_stmts.begin(), form_stmts.begin() + skip);
  out.insert(out.end(), rebind.begin(), rebind.end());
  out.insert(out.end(), form_stmts.begin() + skip, form_stmts.end());
  return out;
}

// The token of the user's body that its value comes from: the first token of
// its tail expression, or its `}` when it has none.
uint32_t value_token(const Tree& tree, NodeId user_block) {
  const BlockView view(tree, user_block);
  const ChildRange stmts = view.stmts();
  if (!stmts.empty()) {
    const Child last = stmts.back();
    if (last.is_node()) {
      const NodeKind kind = tree.kind(last.as_node());
      const NodeView stmt(tree, last.as_node());
      if ((kind == NodeKind::StmtExpr || kind == NodeKind::StmtMacro) && stmt.token(";") < 0) {
        if (const uint32_t first = tree.first_token(last.as_node()); first != kNoOrigin) return first;
      }
    }
  }
  return view.close();
}

// The span of a token of ours located at `at`, a token of the user's (a
// delimiter: that delimiter alone), resolved at the call site.
SpanId at_user_token(Tree& tree, uint32_t at) {
  const Token& t = tree.tok(at);
  const bool delimiter = t.kind == TokKind::Open || t.kind == TokKind::Close;
  return tree.resolved_at(delimiter ? t.delim_span : t.span, SpanId::call_site());
}

// Where the compiler reports on the result, it points at the user's code
// that the result stands for; the names keep their call-site resolution:
// - the future's final `__ret` is what it returns, so a reference to a
//   local of the body is reported there: it stands at the body's value;
// - the `;` that ends the binding of the body's value is where that value's
//   temporaries are dropped (a borrow of a local that outlives it): it
//   stands at the body's `}`, where they are dropped in a plain function;
// - the unreachable `return __ret` fixes the future's output type, and a
//   wrong value is told "return type inferred … here": it stands at the
//   written return type.
void place_result(Tree& tree, const FormMarks& marks, NodeId user_block, NodeId return_type) {
  const uint32_t close = BlockView(tree, user_block).close();
  if (marks.result.valid() && close != kNoOrigin) {
    const int semi = NodeView(tree, marks.result).token(";");
    if (semi >= 0) {
      const uint32_t end = tree.new_punct(';', Spacing::Alone, at_user_token(tree, close));
      tree.node(marks.result).children[static_cast<size_t>(semi)] = Child::token(end);
    }
  }
  // The path expression keeps its attributes; its path is a new one.
  auto located_result = [&](NodeId mark, uint32_t at) {
    if (!mark.valid() || at == kNoOrigin || tree.node(mark).children.empty()) return;
    const uint32_t name = tree.new_ident(kResultName, at_user_token(tree, at));
    const NodeId path = tree.node(build::one_word_path(tree, NodeKind::ExprPath, name)).children.back().as_node();
    tree.node(mark).children.back() = Child::node(path);
  };
  located_result(marks.output, value_token(tree, user_block));
  if (return_type.valid()) located_result(marks.early, tree.first_token(return_type));
}

// The future's statements: the form's, with the user's block and the output
// type in its placeholders and the rebinding statements in their place.
Status future_statements(Tree& tree, Memo& memo, const FutureForm& form, NodeId user_block, NodeId return_type,
                         const Children& rebind, Children& out) {
  if (form.form == Form::Statements) {
    const ChildRange stmts = BlockView(tree, user_block).stmts();
    out.assign(stmts.begin(), stmts.end());
    return {};
  }
  FormMarks marks;
  ASSIGN_OR_RETURN(NodeId shape, form_shape(tree, memo, *form.shape, marks));
  if (form.form == Form::Typed) {
    NodeId copy = tree.clone(form.output);
    tree.node(marks.types[0]) = tree.node(copy);
    tree.node(marks.types[1]) = tree.node(form.output);
  }
  place_result(tree, marks, user_block, return_type);
  build::become_expr_block(tree, marks.body, user_block);
  const ChildRange form_stmts = BlockView(tree, shape).stmts();
  const size_t skip = form.form == Form::Typed ? 1 : 0;
  RETURN_ERROR_UNLESS(form_stmts.size() >= skip, "the future's statements are missing");
  out = with_rebinding(form_stmts, skip, rebind);
  return {};
}

// Appends statements to a block, before its `}`.
void append_stmts(Tree& tree, NodeId block, const Children& stmts) {
  const size_t at = BlockView(tree, block).parts().close_at;
  auto& kids = tree.node(block).children;
  kids.insert(kids.data() + at, stmts.begin(), stmts.end());
}

// The function body keeps its braces and inner attributes; the wrapper's
// statements take the place of its statements.
void make_wrapper_the_body(Tree& tree, NodeId body, NodeId wrapper) {
  const ChildRange stmts = BlockView(tree, body).stmts();
  const ChildRange wrapped = BlockView(tree, wrapper).stmts();
  auto& kids = tree.node(body).children;
  kids.erase(stmts.begin(), stmts.end());
  kids.insert(stmts.begin(), wrapped.begin(), wrapped.end());
}

}  // namespace

Status wrap_body_in_future(Tree& tree, Memo& memo, const Context& context, const SignatureView& sig,
                           size_t arg_count, NodeId body, SpanId span, const Children& rebind) {
  const NodeId user_block = user_block_of(tree, body);
  const FutureForm form = choose_form(tree, context, sig, arg_count);
  NodeId future_block;
  ASSIGN_OR_RETURN(NodeId wrapper, wrapper_shape(tree, memo, span, future_block));
  Children stmts;
  TRY(future_statements(tree, memo, form, user_block, written_return_type(tree, sig), rebind, stmts));
  append_stmts(tree, future_block, stmts);
  make_wrapper_the_body(tree, body, wrapper);
  return {};
}

}  // namespace tamblet
