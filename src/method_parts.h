// Reading the parts of a method out of its nodes (layouts in syntax/nodes.def):
// the pieces of a Signature, its arguments, and attributes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "syntax/tree.h"

namespace tamblet {

// Index of child node `child` in `parent`, or -1.
int child_index(const Tree& tree, NodeId parent, NodeId child);

// Index of the Open token of a Signature's argument group, or -1.
int sig_args_open(const Tree& tree, NodeId sig);
// The Receiver and FnArg nodes of a Signature, in order (a variadic is not an
// argument of its own here).
std::vector<NodeId> sig_args(const Tree& tree, NodeId sig);
// Whether the Signature has the `async` qualifier.
bool sig_is_async(const Tree& tree, NodeId sig);

// A FnArg's pattern (invalid for a pattern-less 2015 argument) and type.
NodeId fn_arg_pat(const Tree& tree, NodeId arg);
NodeId fn_arg_type(const Tree& tree, NodeId arg);
// A Receiver's `&` token index in its children, or -1 (by-value receivers).
int receiver_amp(const Tree& tree, NodeId receiver);
// A Receiver's own `mut` (not one inside its type), as a child index, or -1.
int receiver_mut(const Tree& tree, NodeId receiver);
// A Receiver's `self` token (child index), or -1.
int receiver_self(const Tree& tree, NodeId receiver);
// The type of `self: Type`, or invalid for the shorthand forms.
NodeId receiver_type(const Tree& tree, NodeId receiver);

// Number of leading Attr children of a node (its outer attributes).
size_t leading_attr_count(const Tree& tree, NodeId n);
// Whether an Attr node is `#[cfg(…)]`: a path that is exactly the identifier
// `cfg` (no leading `::`, one segment, no generic arguments).
bool is_cfg_attr(const Tree& tree, NodeId attr);
// Whether an Attr node is an inner attribute (`#![…]`).
bool is_inner_attr(const Tree& tree, NodeId attr);

// Whether the node is a path of one segment that is just `name` (no leading
// `::`, no generic arguments).
bool path_is_ident(const Tree& tree, NodeId path, std::string_view name);
// The PathSegment children of a Path node.
std::vector<NodeId> path_segments(const Tree& tree, NodeId path);
// The identifier text of a PathSegment ("" when it has none).
std::string_view segment_name(const Tree& tree, NodeId segment);

}  // namespace tamblet
