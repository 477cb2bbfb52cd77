// The expansion of a whole source file, as the compiler would run the
// attribute on each annotated item of it.
#pragma once
#include "syntax/error.h"
#include "tools/parsed_source.h"

namespace tamblet {

enum class ExpandScope : uint8_t {
  // Items annotated `#[tamblet]`, `#[tamblet(…)]` or `#[tamblet::tamblet…]`.
  Annotated,
  // Those, and every other trait definition and trait impl (not inherent
  // impls), as if annotated `#[tamblet]`; of these, the forms the attribute
  // refuses (`const trait`, `default impl`, `auto trait`) are left as written.
  AllTraitsAndImpls,
};

// Rewrites the parsed file in place: each item in scope, at any depth (inside
// modules, function bodies and other items), is replaced by the attribute's
// output, the attribute itself removed. Nested items go first, so an item
// inside a rewritten one is rewritten too. The first error the attribute
// would report stops the run; an error the attribute reports at its call
// site stands at the attribute (or, without one, at the item's first token).
Status expand_items(ParsedSource& src, ExpandScope scope);

}  // namespace tamblet
