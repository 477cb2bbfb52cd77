// A borrowed run of bytes: what the core needs of std::string_view, without
// <string_view>, whose header alone cost every translation unit of the crate
// build about as much as compiling one of our larger sources.
//
// The text is not owned and need not end in a NUL; it must outlive the Str.
// Any type with data() and size() (String, and the tests' std::string and
// std::string_view) converts to a Str implicitly, so the core's functions
// take a Str and their callers pass whatever text they hold; the other way
// only explicitly.
#pragma once
#include <stddef.h>

#include "syntax/traits.h"

namespace tamblet {

class Str {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  constexpr Str() = default;
  constexpr Str(const char* data, size_t size) : data_(data), size_(size) {}
  constexpr Str(const char* text) : data_(text), size_(__builtin_strlen(text)) {}  // NOLINT: implicit by design
  template <class T>
    requires(!is_same_v<remove_cvref_t<T>, Str> &&
             requires(const T& t) {
               requires is_convertible_v<decltype(t.data()), const char*>;
               requires is_convertible_v<decltype(t.size()), size_t>;
             })
  constexpr Str(const T& text) : data_(text.data()), size_(text.size()) {}  // NOLINT: implicit by design

  // An explicit copy into another text type (the tests' std::string and
  // std::string_view): `std::string(str)`.
  template <class T>
    requires(is_constructible_v<T, const char*, size_t> && requires(const T& t) { t.data(); t.size(); })
  constexpr explicit operator T() const {
    return T(data_, size_);
  }

  constexpr const char* data() const { return data_; }
  constexpr size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const char* begin() const { return data_; }
  constexpr const char* end() const { return data_ + size_; }
  constexpr char operator[](size_t i) const { return data_[i]; }
  constexpr char front() const { return data_[0]; }
  constexpr char back() const { return data_[size_ - 1]; }

  // The bytes from `pos` on, at most `n` of them; a `pos` past the end gives
  // the empty text at the end.
  constexpr Str substr(size_t pos, size_t n = npos) const {
    if (pos > size_) pos = size_;
    const size_t rest = size_ - pos;
    return Str(data_ + pos, n < rest ? n : rest);
  }

  // The first position at or after `pos` where `c` (or `s`) starts, or npos.
  constexpr size_t find(char c, size_t pos = 0) const {
    for (size_t i = pos; i < size_; ++i) {
      if (data_[i] == c) return i;
    }
    return npos;
  }
  constexpr size_t find(Str s, size_t pos = 0) const {
    if (pos > size_ || s.size_ > size_ - pos) return npos;
    for (size_t i = pos; i + s.size_ <= size_; ++i) {
      if (same(data_ + i, s)) return i;
    }
    return npos;
  }

  constexpr bool starts_with(Str s) const { return s.size_ <= size_ && same(data_, s); }
  constexpr bool starts_with(char c) const { return size_ != 0 && data_[0] == c; }
  constexpr bool ends_with(Str s) const {
    return s.size_ <= size_ && same(data_ + size_ - s.size_, s);
  }
  constexpr bool ends_with(char c) const { return size_ != 0 && data_[size_ - 1] == c; }

  // Whether the s.size() bytes at `at` are those of s.
  static constexpr bool same(const char* at, Str s) {
    return s.size_ == 0 || __builtin_memcmp(at, s.data_, s.size_) == 0;
  }

  // Byte order (as unsigned char), then length: negative, zero or positive.
  constexpr int compare(Str s) const {
    const size_t n = size_ < s.size_ ? size_ : s.size_;
    if (int c = n == 0 ? 0 : __builtin_memcmp(data_, s.data_, n); c != 0) return c;
    return size_ < s.size_ ? -1 : size_ > s.size_ ? 1 : 0;
  }

 private:
  const char* data_ = "";
  size_t size_ = 0;
};

// At namespace scope rather than friends, so that they also compare a String
// with a literal (neither side is then a Str).
constexpr bool operator==(Str a, Str b) {
  return a.size() == b.size() && Str::same(a.data(), b);
}
constexpr bool operator<(Str a, Str b) { return a.compare(b) < 0; }

}  // namespace tamblet
