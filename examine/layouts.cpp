// The layouts of examine/layouts.def by kind. The table is in the order of the
// kinds and has one entry per kind, which the compiler checks here: a kind
// added to nodes.def without its layout does not build.
#include "examine/verify.h"

namespace tamblet {

namespace {

struct Entry {
  NodeKind kind;
  std::string_view layout;
};

constexpr Entry kLayouts[] = {
#define LAYOUT(Name, text) {NodeKind::Name, text},
#include "examine/layouts.def"
#undef LAYOUT
};

constexpr bool in_kind_order() {
  for (size_t i = 0; i < sizeof(kLayouts) / sizeof(kLayouts[0]); ++i) {
    if (static_cast<size_t>(kLayouts[i].kind) != i) return false;
  }
  return true;
}

static_assert(sizeof(kLayouts) / sizeof(kLayouts[0]) == static_cast<size_t>(kNodeKindCount),
              "examine/layouts.def needs one layout per node kind");
static_assert(in_kind_order(), "examine/layouts.def lists the kinds in the order of nodes.def");

}  // namespace

std::string_view layout_of(NodeKind kind) {
  const auto i = static_cast<size_t>(kind);
  return i < sizeof(kLayouts) / sizeof(kLayouts[0]) ? kLayouts[i].layout : std::string_view();
}

}  // namespace tamblet
