/*
 * Buffer changes and number formatting for String: text too long for the current buffer moves to a
 * heap block, which take() hands over by pointer, while inline text has to be copied.
 */
#include "syntax/string.h"

#include "syntax/heap.h"
#include "syntax/moves.h"

namespace tamblet {

String& String::assign(Str text) {
  if (text.size() > cap_) {
    String copy(text);
    return *this = tamblet::move(copy);
  }
  // The source may overlap this buffer, so memcpy would not do.
  libc::memmove(data_, text.data(), text.size());
  set_size(text.size());
  return *this;
}

void String::take(String& other) {
  if (other.on_heap()) {
    data_ = other.data_;
    cap_ = other.cap_;
    size_ = other.size_;
    // Back to its inline buffer, so that other's destructor does not free the block now owned
    // here.
    other.data_ = other.inline_;
    other.cap_ = kInline;
    other.set_size(0);
  } else {
    libc::memcpy(inline_, other.inline_, other.size_ + 1);
    size_ = other.size_;
    other.set_size(0);
  }
}

void String::grow(size_t need, Str tail) {
  // Doubling keeps repeated appends cheap: from 15, a need of 16 gives 30, a need of 40 gives 40.
  size_t cap = cap_ * 2;
  if (cap < need) cap = need;
  // Like a failed allocation, a length past any memory there is ends the process.
  if (cap > size_t(-1) / 4) libc::abort();
  char* fresh = static_cast<char*>(allocate_or_abort(cap + 1));
  libc::memcpy(fresh, data_, size_);
  if (!tail.empty()) libc::memcpy(fresh + size_, tail.data(), tail.size());
  if (on_heap()) libc::free(data_);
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
  char digits[24];
  size_t at = sizeof digits;
  // Digits fill from the end backwards; the body runs once even for 0, giving "0".
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits[--at] = '-';
  return String(Str(digits + at, sizeof digits - at));
}

}  // namespace tamblet
