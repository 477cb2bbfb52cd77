// Names made of a prefix and a decimal number (`__arg0`, `life12`), written
// into a buffer of their own rather than built as strings: the rewriting makes
// one per positional argument and per elided lifetime.
#pragma once
#include <stddef.h>

#include "syntax/str.h"

namespace tamblet {

class NumberedName {
 public:
  // `prefix` (at most kMaxPrefix characters; a longer one is cut there)
  // followed by `number` in decimal.
  NumberedName(Str prefix, size_t number);

  Str view() const { return Str(text_, size_); }

  static constexpr size_t kMaxPrefix = 16;

 private:
  // The prefix and the digits of the largest size_t (20).
  char text_[kMaxPrefix + 20];
  size_t size_ = 0;
};

}  // namespace tamblet
