// What the fuzz targets that check the attribute (raw bytes, token-level
// mutations) do with each input: check the property on a stack big enough for
// the deepest nesting the core accepts, and report it when it breaks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/attribute_property.h"
#include "fuzz/big_stack.h"
#include "fuzz/finding.h"

namespace tamblet::fuzz {

inline void check_attribute_input(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string why;
  run_with_stack(kCheckStackBytes, [&] { why = check_attribute(text).problem; });
  if (!why.empty()) report_finding(why);
}

}  // namespace tamblet::fuzz
