/*
 * Holds String's buffer-replacing paths and the builders of joined and numeric text.
 */
#include "syntax/string.h"

#include <utility>

namespace tamblet {

// A part of this text never exceeds cap_, so it always reaches the memmove, which allows overlap.
String& String::assign(Str text) {
  if (text.size() > cap_) {
    String copy(text);
    return *this = std::move(copy);
  }
  __builtin_memmove(data_, text.data(), text.size());
  set_size(text.size());
  return *this;
}

void String::grow(size_t need, Str tail) {
  size_t cap = cap_ * 2;
  if (cap < need) cap = need;
  // The extra byte holds the NUL, which the caller's set_size writes.
  char* fresh = new char[cap + 1];
  __builtin_memcpy(fresh, data_, size_);
  if (!tail.empty()) __builtin_memcpy(fresh + size_, tail.data(), tail.size());
  if (on_heap()) delete[] data_;
  data_ = fresh;
  cap_ = cap;
}

String concat(Str a, Str b) {
  String out;
  out.reserve(a.size() + b.size());
  out.append(a);
  out.append(b);
  return out;
}

String decimal_digits(unsigned long long magnitude, bool negative) {
  // The largest 64-bit value has 20 digits, so a sign fits too.
  char digits[24];
  size_t at = sizeof digits;
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits[--at] = '-';
  return String(Str(digits + at, sizeof digits - at));
}

}  // namespace tamblet
