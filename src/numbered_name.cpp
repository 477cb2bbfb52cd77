/*
 * Builds the name in a fixed buffer: the prefix, then the number's digits.
 */
#include "src/numbered_name.h"

namespace tamblet {

NumberedName::NumberedName(Str prefix, size_t number) {
  for (char c : prefix.substr(0, kMaxPrefix)) text_[size_++] = c;
  char digits[20];
  size_t count = 0;
  // Digits come lowest first (12 gives 2, 1); testing afterwards still gives 0 one digit.
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (count > 0) text_[size_++] = digits[--count];
}

}  // namespace tamblet
