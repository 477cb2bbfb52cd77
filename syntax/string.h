// Owned, growable text: what the core needs of std::string (error messages,
// rendered output, names, the tree's text buffer), without <string>, whose
// header and the basic_string instantiations it brings cost every
// translation unit more than any one of our sources.
//
// Always followed by a NUL, so c_str() is free. Text of up to kInline bytes
// lives inside the object: most identifiers and short messages never touch
// the heap.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "syntax/c_library.h"
#include "syntax/moves.h"
#include "syntax/str.h"
#include "syntax/traits.h"

namespace tamblet {

class String {
 public:
  String() = default;
  String(const char* text) : String(Str(text)) {}  // NOLINT: implicit, so messages are written as literals
  explicit String(Str text) { append(text); }
  String(const String& other) : String(Str(other)) {}
  String(String&& other) noexcept { take(other); }
  String& operator=(const String& other) {
    if (this != &other) assign(other);
    return *this;
  }
  String& operator=(String&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~String() { release(); }

  // An explicit copy into another text type, as Str's.
  template <class T>
    requires(is_constructible_v<T, const char*, size_t> && requires(const T& t) { t.data(); t.size(); })
  explicit operator T() const {
    return T(data_, size_);
  }

  const char* data() const { return data_; }
  char* data() { return data_; }
  const char* c_str() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* begin() const { return data_; }
  const char* end() const { return data_ + size_; }
  char operator[](size_t i) const { return data_[i]; }
  char& operator[](size_t i) { return data_[i]; }
  char front() const { return data_[0]; }
  char back() const { return data_[size_ - 1]; }

  // Str's questions, asked of the whole text.
  Str substr(size_t pos, size_t n = Str::npos) const { return Str(*this).substr(pos, n); }
  size_t find(char c, size_t pos = 0) const { return Str(*this).find(c, pos); }
  size_t find(Str s, size_t pos = 0) const { return Str(*this).find(s, pos); }
  bool starts_with(Str s) const { return Str(*this).starts_with(s); }
  bool ends_with(Str s) const { return Str(*this).ends_with(s); }
  int compare(Str s) const { return Str(*this).compare(s); }

  // The text becomes `text` (which may be a part of this one).
  String& assign(Str text);
  // `text` (which may be a part of this one) appended.
  String& append(Str text) {
    const size_t n = text.size();
    if (n > cap_ - size_) grow(size_ + n, text);
    else if (n != 0) libc::memcpy(data_ + size_, text.data(), n);
    set_size(size_ + n);
    return *this;
  }
  String& append(const char* data, size_t n) { return append(Str(data, n)); }
  String& operator+=(Str text) { return append(text); }
  String& operator+=(char c) {
    push_back(c);
    return *this;
  }
  void push_back(char c) {
    if (size_ == cap_) grow(size_ + 1, Str());
    data_[size_] = c;
    set_size(size_ + 1);
  }
  void pop_back() { set_size(size_ - 1); }
  void clear() { set_size(0); }
  void reserve(size_t n) {
    if (n > cap_) grow(n, Str());
  }

 private:
  static constexpr size_t kInline = 15;

  bool on_heap() const { return data_ != inline_; }
  void set_size(size_t n) {
    size_ = n;
    data_[n] = '\0';
  }
  // Room for at least `need` bytes; `tail` (read before the old buffer
  // goes, so it may lie in it) is copied after the current text. Out of
  // line, as the rare path: every unit that appends would compile it again.
  void grow(size_t need, Str tail);
  void release() {
    if (on_heap()) libc::free(data_);
    data_ = inline_;
    cap_ = kInline;
    set_size(0);
  }
  // Takes other's text; other is left empty. This one must hold none. Out
  // of line (string.cpp): the shipped level calls it anyway.
  void take(String& other);

  char* data_ = inline_;
  size_t size_ = 0;
  size_t cap_ = kInline;  // bytes that fit before the NUL
  char inline_[kInline + 1] = {};
};

// a then b, as a new String: what every operator+ below does.
String concat(Str a, Str b);

// The core's own text: String, Str and C strings (a literal, a char array).
template <class T>
concept CoreText = is_same_v<T, String> || is_same_v<T, Str> || is_same_v<T, const char*> ||
                   is_char_array_v<T>;

// The two texts one after the other. One side must be a String or a Str, so
// that this never stands in for another type's operator+ (two literals, or
// the tests' std::string, which has its own).
template <class A, class B>
  requires(CoreText<A> && CoreText<B> &&
           (is_same_v<A, String> || is_same_v<A, Str> || is_same_v<B, String> ||
            is_same_v<B, Str>))
String operator+(const A& a, const B& b) {
  return concat(Str(a), Str(b));
}
// A temporary on the left grows in place.
template <class B>
  requires CoreText<B>
String operator+(String&& a, const B& b) {
  a.append(Str(b));
  return tamblet::move(a);
}

// The decimal digits of `magnitude`, after a '-' when `negative`.
String decimal_digits(unsigned long long magnitude, bool negative);

// The decimal digits of n, with a '-' when it is negative.
template <class Int>
  requires is_integral_v<Int>
String decimal(Int n) {
  unsigned long long m = static_cast<unsigned long long>(n);
  if constexpr (is_signed_v<Int>) {
    // Negated as unsigned, which also holds the magnitude of the most negative value.
    if (n < 0) return decimal_digits(0ull - m, true);
  }
  return decimal_digits(m, false);
}

}  // namespace tamblet
