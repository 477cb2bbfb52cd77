// The value of a 32-bit index or count that names nothing.
#pragma once

namespace tamblet {

// The largest 32-bit value: no token, node, slot or entry has it, since every
// table of the core stays below it (and every stream of the bridge below
// kMaxRecordCount). Spelt without <cstdint> so that any header can take it.
inline constexpr unsigned kNoIndex = 0xFFFFFFFFu;
static_assert(sizeof(kNoIndex) == 4, "kNoIndex must be a 32-bit value");

}  // namespace tamblet
