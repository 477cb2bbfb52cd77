// How deep the syntax of a method may nest for the rewriting to take it on.
//
// The compiler parses the rewritten method again, a few levels deeper than
// the user wrote it: the body moves into `Box::pin(async move { … })`. Its
// parser has no bound of its own, so on a method that it only just managed
// to parse, those extra levels would overflow its stack and take the whole
// build down. A method to rewrite may therefore nest at most
// kMaxRewriteNesting levels of syntax nodes (a nested block counts three:
// block expression, block, statement; a parenthesized expression one). Over
// the constructs measured with the compiler this keeps its parser below about
// three quarters of its stack, however the constructs are mixed; macro
// arguments are raw tokens that it does not parse there and do not count.
#pragma once
#include "syntax/error.h"
#include "syntax/tree.h"

namespace tamblet {

inline constexpr int kMaxRewriteNesting = 700;

// Fails with "nesting too deep: …" at the first token of the first node that
// stands more than kMaxRewriteNesting levels below `method`.
Status check_rewrite_nesting(const Tree& tree, NodeId method);

}  // namespace tamblet
