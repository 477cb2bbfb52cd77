// The layouts of syntax/nodes.def by kind, for verify(). Only the tests and
// tools compile this: the proc macro never holds the layouts' text.
#include "examine/verify.h"

namespace tamblet {

namespace {

// In the order of the kinds, one per kind: both come from the same entries.
constexpr std::string_view kLayouts[] = {
#define NODE(Name, Nesting, Layout, Accessors) Layout,
#include "syntax/nodes.def"
#undef NODE
};
static_assert(sizeof(kLayouts) / sizeof(kLayouts[0]) == static_cast<size_t>(kNodeKindCount));

}  // namespace

std::string_view layout_of(NodeKind kind) {
  const auto i = static_cast<size_t>(kind);
  return i < sizeof(kLayouts) / sizeof(kLayouts[0]) ? kLayouts[i] : std::string_view();
}

}  // namespace tamblet
