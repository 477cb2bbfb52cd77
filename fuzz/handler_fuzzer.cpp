// Any bytes as the annotated item: lexed, then through the C entry point with
// no arguments and with `?Send`. fuzz/attribute_property.h says what must hold.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/attribute_property.h"
#include "fuzz/big_stack.h"
#include "fuzz/finding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tamblet::fuzz;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string why;
  run_with_stack(kCheckStackBytes, [&] { why = check_attribute(text).problem; });
  if (!why.empty()) report_finding(why);
  return 0;
}
