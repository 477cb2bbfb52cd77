// Sole ownership of one heap object or array: what the core needs of
// std::unique_ptr, without <memory>, whose header alone took longer to compile
// than most of our sources (every source includes error.h).
#pragma once
#include <cstddef>
#include <utility>

#include "syntax/always_inline.h"

namespace tamblet {

// Deletes its object when it goes; moved-from or default-made, it holds none.
// T may be incomplete where an Owned<T> is declared, as long as it is complete
// where the Owned is destroyed.
template <class T>
class Owned {
 public:
  Owned() = default;
  explicit Owned(T* p) : p_(p) {}
  template <class... Args>
  static Owned make(Args&&... args) {
    return Owned(new T(std::forward<Args>(args)...));
  }
  Owned(Owned&& other) noexcept : p_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    Owned taken(std::move(other));
    std::swap(p_, taken.p_);
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  // In line, the test only: most Owneds are empty when they go (a Status or
  // Result that holds no error), and the call was most of their cost.
  TAMBLET_ALWAYS_INLINE ~Owned() {
    if (p_ != nullptr) destroy();
  }

  T* get() const { return p_; }
  T& operator*() const { return *p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Gives the object up to the caller, who must delete it.
  T* release() { return std::exchange(p_, nullptr); }

 private:
  void destroy() { delete p_; }

  T* p_ = nullptr;
};

// Sole ownership of one heap array of T, made with `new T[n]`. Its elements
// are default-initialised (a trivial T is left unset), as with new[].
template <class T>
class OwnedArray {
 public:
  OwnedArray() = default;
  explicit OwnedArray(size_t n) : p_(new T[n]) {}
  OwnedArray(OwnedArray&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  OwnedArray& operator=(OwnedArray&& other) noexcept {
    OwnedArray taken(std::move(other));
    std::swap(p_, taken.p_);
    return *this;
  }
  OwnedArray(const OwnedArray&) = delete;
  OwnedArray& operator=(const OwnedArray&) = delete;
  ~OwnedArray() { delete[] p_; }

  T* get() const { return p_; }
  T& operator[](size_t i) const { return p_[i]; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace tamblet
