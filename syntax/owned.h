// Sole ownership of one heap object or array: what the core needs of
// std::unique_ptr, without <memory>, whose header alone took longer to compile
// than most of our sources (every source includes error.h).
#pragma once
#include <stddef.h>

#include "syntax/always_inline.h"
#include "syntax/c_library.h"
#include "syntax/heap.h"
#include "syntax/moves.h"
#include "syntax/traits.h"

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
    return Owned(make_on_heap<T>(tamblet::forward<Args>(args)...));
  }
  Owned(Owned&& other) noexcept : p_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    Owned taken(tamblet::move(other));
    tamblet::swap(p_, taken.p_);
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
  // Gives the object up to the caller, who must free it (free_on_heap).
  T* release() { return tamblet::exchange(p_, nullptr); }

 private:
  void destroy() { free_on_heap(p_); }

  T* p_ = nullptr;
};

// Sole ownership of one heap array of n T. Its elements are
// default-initialised (a trivial T is left unset), as with new[].
template <class T>
class OwnedArray {
 public:
  OwnedArray() = default;
  explicit OwnedArray(size_t n) : n_(n) {
    static_assert(alignof(T) <= kMallocAlign, "malloc does not align for this type");
    // As Vec's, a count past any memory there is ends the process.
    if (n > (size_t(-1) / 4) / sizeof(T)) libc::abort();
    p_ = static_cast<T*>(allocate_or_abort(n * sizeof(T)));
    // A loop that makes nothing still runs at the shipped level.
    if constexpr (!is_trivially_default_constructible_v<T>) {
      for (size_t i = 0; i < n; ++i) ::new (At{p_ + i}) T;
    }
  }
  OwnedArray(OwnedArray&& other) noexcept
      : p_(tamblet::exchange(other.p_, nullptr)), n_(tamblet::exchange(other.n_, size_t{0})) {}
  OwnedArray& operator=(OwnedArray&& other) noexcept {
    OwnedArray taken(tamblet::move(other));
    tamblet::swap(p_, taken.p_);
    tamblet::swap(n_, taken.n_);
    return *this;
  }
  OwnedArray(const OwnedArray&) = delete;
  OwnedArray& operator=(const OwnedArray&) = delete;
  ~OwnedArray() {
    if (p_ == nullptr) return;
    if constexpr (!is_trivially_destructible_v<T>) {
      for (size_t i = 0; i < n_; ++i) p_[i].~T();
    }
    libc::free(p_);
  }

  T* get() const { return p_; }
  T& operator[](size_t i) const { return p_[i]; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
  size_t n_ = 0;
};

}  // namespace tamblet
