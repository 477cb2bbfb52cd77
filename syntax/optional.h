// A value that may be absent: what the core needs of std::optional, without
// <optional>, whose header and per-type instantiations cost every translation
// unit (each Result<T> holds one).
#pragma once
#include "syntax/heap.h"
#include "syntax/moves.h"
#include "syntax/traits.h"

// With scalar replacement of aggregates (-ftree-sra, on in build.rs's g++
// level), g++ splits an Optional into its fields and then warns that the
// value of an empty one may be copied uninitialised, though the copy only
// reads it when full_ says it was made.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace tamblet {

// Empty when default-made (`{}`), full when made from a T.
template <class T>
class Optional {
 public:
  Optional() {}
  Optional(T value) : full_(true) { ::new (At{&value_}) T(tamblet::move(value)); }  // NOLINT: implicit by design
  Optional(const Optional& other)
    requires is_copy_constructible_v<T>
      : full_(other.full_) {
    if (full_) ::new (At{&value_}) T(other.value_);
  }
  Optional(Optional&& other) noexcept : full_(other.full_) {
    if (full_) ::new (At{&value_}) T(tamblet::move(other.value_));
  }
  Optional& operator=(const Optional& other)
    requires is_copy_constructible_v<T>
  {
    if (this != &other) {
      reset();
      if (other.full_) ::new (At{&value_}) T(other.value_);
      full_ = other.full_;
    }
    return *this;
  }
  Optional& operator=(Optional&& other) noexcept {
    if (this != &other) {
      reset();
      if (other.full_) ::new (At{&value_}) T(tamblet::move(other.value_));
      full_ = other.full_;
    }
    return *this;
  }
  ~Optional() { reset(); }

  bool has_value() const { return full_; }
  explicit operator bool() const { return full_; }
  // Only when full.
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  void reset() {
    if (full_) value_.~T();
    full_ = false;
  }

  union {
    T value_;
  };
  bool full_ = false;
};

}  // namespace tamblet

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
