// Printing nodes back to tokens.
#pragma once
#include <stdint.h>

#include "syntax/string.h"
#include "syntax/tree.h"
#include "syntax/vec.h"

namespace tamblet {

// Appends the tokens of node n, in print order, as token indices into the tree.
// The result is balanced: every Open is followed later by its Close. Printing
// gives back exactly the tree: its children in order, nothing added or moved.
void print_node(const Tree& tree, NodeId n, Vec<uint32_t>& out);
// Appends one child (a token, a whole raw tree, or a node).
void print_child(const Tree& tree, const Child& c, Vec<uint32_t>& out);

// Appends token i as written: a delimiter's character, `r#` and the name of a
// raw identifier, any other token's text.
void append_token_text(const Tree& tree, uint32_t i, String& out);

// Readable text of a token sequence: tokens separated by one space, except
// after a Punct with Joint spacing. For tests and tools.
String render(const Tree& tree, const Vec<uint32_t>& tokens);
String render_node(const Tree& tree, NodeId n);

}  // namespace tamblet
