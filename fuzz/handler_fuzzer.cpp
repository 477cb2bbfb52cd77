// Any bytes as the annotated item: lexed, then through the C entry point with
// no arguments and with `?Send`. fuzz/attribute_property.h says what must hold.
#include <cstddef>
#include <cstdint>

#include "fuzz/attribute_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tamblet::fuzz::check_attribute_input(data, size);
  return 0;
}
