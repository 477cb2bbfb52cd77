// The annotated item: a trait definition or a trait impl.
#pragma once
#include <stdint.h>

#include "syntax/error.h"
#include "syntax/tree.h"
#include "syntax/vec.h"

namespace tamblet {

struct Item {
  enum class Kind : uint8_t { Trait, Impl };
  Kind kind = Kind::Trait;
  NodeId node;  // a Trait node, or an Impl node that has a trait
};

// Whole-stream parse of the item tokens [begin, end) of the tree. Everything
// but a trait definition or a trait impl is an error: the choice is made by
// the first keyword after the outer attributes (`unsafe` looked past), and an
// inherent impl fails with "expected a trait impl" at the call site.
// A reserved word where a name must stand (`fn f<let>()`) is read as that
// name, as the compiler reads on after reporting it, and made raw (`r#let`)
// so that the output repeats no error and the item is still made for its
// uses. An item that fails all the same gets parse_item_strictly's error.
Result<Item> parse_annotated_item(Tree& tree, uint32_t begin, uint32_t end);

// The same parse with such words refused ("expected identifier, found
// keyword `let`", marked Error::compiler_reports_it): it passes exactly
// where the compiler's parser reports nothing.
Result<Item> parse_item_strictly(Tree& tree, uint32_t begin, uint32_t end);

// Appends the item's tokens in print order.
void print_item(Tree& tree, const Item& item, Vec<uint32_t>& out);

}  // namespace tamblet
