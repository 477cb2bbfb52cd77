// The wrapper `{ Box::pin(async move { … }) }` that becomes a method's body,
// and the forms of the statements inside it, chosen by the return type.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "src/context.h"
#include "src/memo.h"
#include "syntax/error.h"
#include "syntax/span.h"
#include "syntax/tree.h"
#include "syntax/views.h"

namespace tamblet {

// Makes `body` (a braced Block; `sig` as written, with `arg_count` arguments)
// the wrapper, every token of it at `span`, around the user's statements in
// the form for the return type, with `rebind` where the form moves the
// arguments in. The body keeps its braces and inner attributes.
Status wrap_body_in_future(Tree& tree, Memo& memo, const Context& context, const SignatureView& sig,
                           size_t arg_count, NodeId body, SpanId span, const Children& rebind);

}  // namespace tamblet
