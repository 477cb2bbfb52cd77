// Sole ownership of one heap object: what the core needs of std::unique_ptr,
// without <memory>, whose header alone took longer to compile than most of
// our sources (every source includes error.h).
#pragma once
#include <utility>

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
  ~Owned() { delete p_; }

  T* get() const { return p_; }
  T& operator*() const { return *p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Gives the object up to the caller, who must delete it.
  T* release() { return std::exchange(p_, nullptr); }

 private:
  T* p_ = nullptr;
};

}  // namespace tamblet
