// Body rewriting: the body of an `async fn` moves into `Box::pin(async move { … })`,
// with the receiver and the by-value arguments moved into the future first.
// The steps are their own files: src/argument_rebinding.h, src/future_wrapper.h.

#include "src/argument_rebinding.h"
#include "src/expand.h"
#include "src/future_wrapper.h"
#include "src/memo.h"
#include "src/receiver.h"
#include "syntax/views.h"

namespace tamblet {

Status transform_block(Tree& tree, Context context, NodeId sig, NodeId block) {
  Memo own;
  Memo& memo = context.memo != nullptr ? *context.memo : own;
  const SignatureView view(tree, sig);
  const int async_at = view.async_at();
  RETURN_ERROR_UNLESS(async_at >= 0, "the body to rewrite is not `async`");
  const SpanId async_span = tree.tok(view.token_at(static_cast<size_t>(async_at))).span;
  RETURN_ERROR_UNLESS(BlockView(tree, block).has_braces(), "a body without braces");

  // 1. Move the receiver and the by-value arguments into the future.
  const Vec<NodeId> args = view.args();
  Rebinding rebind;
  TRY(rebind_arguments(tree, args, rebind));
  // 2. Inside the future the receiver is `__self`.
  if (rebind.has_receiver) {
    ReplaceSelf replace(tree);
    replace.visit(block);
  }
  // 3. The wrapper, resolved where the method stands, around one of the
  //    forms, chosen by the return type.
  TRY(wrap_body_in_future(tree, memo, context, view, args.size(), block, async_span, rebind.stmts));
  return {};
}

}  // namespace tamblet
