// The bounds every stream and output of the bridge stays within.
#pragma once
#include <stdint.h>

namespace tamblet {

// Every count, index and text offset of a stream or of the output stays below
// this, so below kNoOrigin.
inline constexpr uint32_t kMaxRecordCount = 0xFFFFFFF0u;

}  // namespace tamblet
