// Parsing back the syntax that the rewriting builds.
//
// New syntax is built as tokens with the quasi-quote templates (syntax/quote.h),
// which lay each instantiation out as one contiguous run, and is then parsed
// into the node it becomes. A run that does not parse means the rewriting
// built something the grammar rejects: an internal error, reported at the
// call site so that it reaches the user as one compile error.
#pragma once
#include <stdint.h>

#include "syntax/error.h"
#include "syntax/parser.h"
#include "syntax/string.h"
#include "syntax/tree.h"
#include "syntax/vec.h"

namespace tamblet {

// One parse step of a fragment: a grammar function applied to a Parser.
using FragmentStep = Result<NodeId> (*)(Parser&);

// Parses all of `run` (an instantiation's tokens) with `step`. One function
// for every step (a capture-free lambda converts to a FragmentStep), so the
// whole-stream parse is compiled once rather than once per caller.
Result<NodeId> parse_fragment(Tree& tree, const Vec<uint32_t>& run, FragmentStep step);

// Splicing nodes that were parsed once into syntax built around them.
//
// A template puts a placeholder identifier where an existing node goes (a
// method body, a return type); after the parse, the placeholder's path node
// takes that node's place. The user's code is then not parsed a second time:
// it keeps its nodes, costs nothing, and nests no deeper in the parser than
// it did the first time.
inline constexpr Str kBodyPlaceholder = "__tamblet_body";
inline constexpr Str kTypePlaceholder = "__tamblet_type";

// The last node under `root` (in source order) of kind `kind` (ExprPath or
// TypePath) whose path is just the identifier `name`; invalid when none.
// Placeholders stand after any user tokens that a template copies, so the
// last one is the template's own.
NodeId last_placeholder(const Tree& tree, NodeId root, NodeKind kind, Str name);
// Every such node, in source order.
Vec<NodeId> placeholders(const Tree& tree, NodeId root, NodeKind kind, Str name);
// The first node of kind `kind` under `root` (root included), or invalid.
NodeId first_of_kind(const Tree& tree, NodeId root, NodeKind kind);

}  // namespace tamblet
