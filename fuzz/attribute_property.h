// What the attribute must make of any item, whatever it is: the property that
// the handler fuzz targets check on every input and their replay test on every
// saved one.
#pragma once
#include <string>
#include <string_view>

#include "syntax/tree.h"

namespace tamblet::fuzz {

// Runs the attribute on `text` (the annotated item as Rust source) through the
// C entry point, once without arguments and once with `?Send`, and checks that
// each output is one of:
//   - exactly one `::core::compile_error! { "…" }`, never an internal error;
//     for an item that our parser reads as a trait definition or trait impl
//     only the error of a documented limit;
//   - nothing, for an item refused with an error the compiler reports itself
//     (a `self` where a name must stand);
//   - the expansion of an item our parser accepts (a reserved word read as a
//     name included): it parses back as the same kind of item with no such
//     word left as a name (parse_item_strictly), prints back token for token,
//     and has no `async fn` left;
// and that the host could rebuild it. Text that does not lex is not checked:
// the compiler never hands the attribute such tokens.
struct AttributeReport {
  std::string problem;  // "" when all holds, else what failed
  int expansions = 0;   // argument forms whose output was an expansion (0 to 2)
};
AttributeReport check_attribute(std::string_view text);

// The same for tokens made directly (token 0 to the end of `item`), such as
// the invisible groups that no source text lexes to.
AttributeReport check_attribute_on_tokens(const Tree& item);

}  // namespace tamblet::fuzz
