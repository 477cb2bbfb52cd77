// Any bytes as a source file, through the lexer, the parser and the printer
// (fuzz/round_trip_property.h says what must hold), mutated byte by byte and
// token by token (fuzz/token_mutator.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/big_stack.h"
#include "fuzz/finding.h"
#include "fuzz/round_trip_property.h"
#include "fuzz/token_mutator.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tamblet::fuzz;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string why;
  run_with_stack(kCheckStackBytes, [&] { why = check_round_trip(text); });
  if (!why.empty()) report_finding(why);
  return 0;
}

// Half token-level, half byte-level: the lexer's own error paths need bytes.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned seed) {
  if (seed % 2 == 0) {
    size_t n = tamblet::fuzz::mutate_tokens(data, size, max_size, seed);
    if (n > 0) return n;
  }
  return LLVMFuzzerMutate(data, size, max_size);
}
