// How deep the syntax of a method may nest for the rewriting to take it on.
//
// The compiler parses the rewritten method again, a few levels deeper than
// the user wrote it: the body moves into `Box::pin(async move { … })`. Its
// parser and later passes recurse once per level of most constructs, each
// construct at a cost of its own, and have no bound but the stack; on a
// method that the compiler only just managed as written, the extra levels
// overflow it and take the whole build down.
//
// So every construct has a share of the compiler's stack per level: one over
// the deepest nesting of it alone that rustc 1.95 still builds in the
// rewritten form (scripts/nesting-limits measures these). Along every path
// from the method down, the shares of the levels add up, as the frames do in
// the compiler, and a method is rewritten
// only while each path stays within kRewriteMixedStackShare of the whole,
// and no construct alone nests deeper than kRewriteStackShare of what the
// compiler builds of it; constructs nested into each other share the stack
// as they do there. Those figures, and the shares, stand in syntax/bounds.h.
//
// Methods that are not rewritten are not checked: they come back as written
// and meet only the grammar's bounds.
#pragma once
#include "syntax/bounds.h"
#include "syntax/error.h"
#include "syntax/tree.h"

namespace tamblet {

// The deepest nesting of one construct alone that the rewriting takes on
// ("blocks", "parentheses", …, as the error messages name them); 0 for a
// name that is not one of them.
int rewrite_nesting_bound(Str construct);

// Fails at the first token of the first node (in source order) whose path
// from `method` takes more than the rewriting's share of the compiler's
// stack: "blocks nested more than N deep in an `async fn` that the
// attribute rewrites" (N its rewrite_nesting_bound) when one construct alone
// crosses it, else a message that counts the constructs nested there.
Status check_rewrite_nesting(const Tree& tree, NodeId method);

}  // namespace tamblet
