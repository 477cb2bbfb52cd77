// Trait definitions and impls changed token by token (fuzz/token_mutator.h),
// through the C entry point like the handler target; the seeds are valid
// items, written for the purpose or taken from real code (scripts/fuzz).
#include <cstddef>
#include <cstdint>

#include "fuzz/attribute_target.h"
#include "fuzz/token_mutator.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tamblet::fuzz::check_attribute_input(data, size);
  return 0;
}

// Mostly token-level; a byte-level mutation now and then (and whenever the
// input does not lex) reaches what tokens cannot express.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned seed) {
  if (seed % 8 != 0) {
    size_t n = tamblet::fuzz::mutate_tokens(data, size, max_size, seed);
    if (n > 0) return n;
  }
  return LLVMFuzzerMutate(data, size, max_size);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* a, size_t a_size, const uint8_t* b, size_t b_size,
                                            uint8_t* out, size_t max_out, unsigned seed) {
  return tamblet::fuzz::cross_over_tokens(a, a_size, b, b_size, out, max_out, seed);
}
