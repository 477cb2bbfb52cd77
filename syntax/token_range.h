// A half-open range of token indices in a Tree.
#pragma once
#include <stdint.h>

namespace tamblet {

struct TokenRange {
  uint32_t begin = 0;
  uint32_t end = 0;
};

}  // namespace tamblet
