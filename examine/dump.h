// A stable text form of a syntax tree, for golden tests, test failure
// messages and tools.
//
// One node per line: the node's kind, then the texts of its token children in
// backticks, in order; child nodes follow on their own lines, two spaces
// deeper. A raw token tree child shows as its first token (a group as its two
// delimiters around `…`).
//
//   Binary `+`
//     ExprPath
//       Path
//         PathSegment `a`
//     …
#pragma once
#include <string>

#include "syntax/tree.h"

namespace tamblet {

// Past this depth a line is indented as deep as at this depth, and starts with
// its real depth in brackets, so the dump of a deeply nested tree stays linear
// in the tree's size.
inline constexpr int kDumpIndentLimit = 64;

std::string dump_tree(const Tree& tree, NodeId root);

}  // namespace tamblet
