// The rewriting of an annotated trait or trait impl: every `async fn` becomes a
// plain `fn` that returns a pinned, boxed future holding the original body.
//
// expand() drives it; transform_sig() and transform_block() rewrite one
// method's signature and body. Everything is rewritten in place in the tree.
// New syntax is built as tokens and parsed back; a fragment that does not parse
// back is an internal error, returned as an error value at the call site. A
// method nested deeper than the rewriting takes on (src/nesting.h) is refused
// with an error at the token past the bound.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "src/context.h"
#include "src/memo.h"
#include "syntax/error.h"
#include "syntax/tree.h"

namespace tamblet {

struct Item;

// Rewrites every `async fn` of the trait definition or trait impl in place.
// `is_local` is true under `#[tamblet(?Send)]`: the futures are not `Send`.
Status expand(Tree& tree, Item& item, bool is_local);

// The outer attributes the rewritten methods carry: the lints that the
// generated code would trip, with and without a body. One node per tree,
// which every method holds: not to be changed.
Result<NodeId> lint_suppress_with_body(Tree& tree, Memo& memo);
Result<NodeId> lint_suppress_without_body(Tree& tree, Memo& memo);

// Rewrites an `async fn` signature (Signature node) into a plain `fn` returning
// `::core::pin::Pin<Box<dyn ::core::future::Future<Output = T> + Send + 'tamblet>>`
// with named lifetimes, `'tamblet` bounds and positional argument names.
// `has_self`: the method uses a receiver or `Self`; `has_default`: a trait
// method with a default body.
Status transform_sig(Tree& tree, Context context, NodeId sig, bool has_self, bool has_default,
                     bool is_local);

// The identifier `__arg<position>` that stands for a destructuring argument
// pattern: a new identifier token whose span has the pattern's location and
// mixed-site resolution. Equal arguments give equal text and span.
uint32_t positional_arg(Tree& tree, size_t position, NodeId pattern);

// The signature's where clause, created empty (call-site `where`) when absent.
NodeId where_clause_or_default(Tree& tree, NodeId sig);

// Rewrites an `async fn` body (Block node) into `{ Box::pin(async move { … }) }`,
// rebinding the receiver and the by-value arguments inside the future and
// typing the result by the declared return type. Reads `sig` as written: call
// it before transform_sig on the same method.
Status transform_block(Tree& tree, Context context, NodeId sig, NodeId block);

}  // namespace tamblet
