// Checking a tree against the node layouts (syntax/nodes.def): for tests,
// tools and fuzzers, which run it after every parse and rewrite they check.
// The proc macro never compiles it.
#pragma once
#include <string>
#include <string_view>

#include "syntax/tree.h"

namespace tamblet {

// Checks every node reachable from `root`: its child sequence matches the
// layout of its kind, every child refers to a token or node that exists, the
// Open and Close tokens among its children pair up, and no node contains
// itself. Nodes may be shared (held by more than one parent). Returns "" when
// all holds, or a description of the first fault: the chain of kinds from
// `root` down to the node and the child where its layout stopped matching.
std::string verify(const Tree& tree, NodeId root);

// The layout of a kind, in the notation of syntax/nodes.def.
std::string_view layout_of(NodeKind kind);

// "" when `layout` compiles, or what is wrong with it.
std::string check_layout(std::string_view layout);

}  // namespace tamblet
