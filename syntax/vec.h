// The core's growable array.
//
// Every unit of the shipped build used to instantiate the standard vector for
// some twenty element types, each with its chain of insert, relocate and
// allocator-traits templates for the compiler to inline and optimise; that
// machinery was a third of the code g++ generated. This one keeps what the
// core uses. Elements that can be copied as bytes (nearly all: indices, ids,
// children, tokens) grow through one non-template function; others are moved
// one by one.
//
// A vector may live in an arena (see arena.h), as a tree's child lists do.
// Like a container with a non-propagating allocator, it keeps its arena for
// life: a copy is made on the heap unless an arena is given, and assigning
// between vectors of different arenas copies the elements.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "syntax/always_inline.h"
#include "syntax/arena.h"
#include "syntax/c_library.h"
#include "syntax/heap.h"
#include "syntax/moves.h"
#include "syntax/traits.h"

namespace tamblet {

namespace vec_detail {

TAMBLET_ALWAYS_INLINE void* allocate(size_t bytes, size_t align, Arena* arena) {
  if (arena != nullptr) return arena->allocate(bytes, align);
  return allocate_or_abort(bytes);
}

TAMBLET_ALWAYS_INLINE void release(void* p, Arena* arena) {
  if (arena == nullptr) libc::free(p);
}

// The capacity for at least `need` elements of `elem` bytes, doubling; ends
// the process past any memory there is, like a failed allocation.
inline size_t grown_capacity(size_t cap, size_t need, size_t elem) {
  const size_t max = (size_t(-1) / 4) / elem;
  if (need > max) libc::abort();
  size_t next = cap * 2;
  if (next == 0) next = 1;
  if (next > max) next = max;
  return next < need ? need : next;
}

// New storage for `cap` elements holding the `used` bytes of `old`, which is
// given back. Not a template: every vector of byte-copied elements shares it.
inline void* regrow_bytes(void* old, size_t used, size_t cap_bytes, size_t align, Arena* arena) {
  void* fresh = allocate(cap_bytes, align, arena);
  if (used != 0) libc::memcpy(fresh, old, used);
  if (old != nullptr) release(old, arena);
  return fresh;
}

}  // namespace vec_detail

template <class T>
class Vec {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  Vec() = default;
  // Implicit, so a vector is made in an arena as `Children(&arena)`.
  Vec(Arena* arena) : arena_(arena) {}  // NOLINT: implicit by design
#if defined(TAMBLET_STD_INITIALIZER_LIST)
  // Only in the tests' and tools' build (CMakeLists.txt defines the macro
  // and includes <initializer_list> for every unit of it, the core's too):
  // their tables are braced lists. The shipped core has no C++ library.
  Vec(std::initializer_list<T> items) { append(items.begin(), items.end()); }
  Vec& operator=(std::initializer_list<T> items) {
    assign(items.begin(), items.end());
    return *this;
  }
#else
  // Without a list constructor, `Vec<uint32_t>{a, b}` would silently mean
  // a copies of b: every call that no other constructor matches exactly
  // (a braced list of elements, a count of another integer type) stops the
  // build instead. The core adds elements one by one, or calls assign().
  template <class First, class... Rest>
    requires(!is_same_v<remove_cvref_t<First>, Vec>)
  Vec(First&&, Rest&&...) = delete;
#endif
  Vec(const T* first, const T* last) { append(first, last); }
  explicit Vec(size_t n) { resize(n); }
  Vec(size_t n, const T& value) { assign(n, value); }
  Vec(const Vec& other) { append(other.begin(), other.end()); }
  Vec(const Vec& other, Arena* arena) : arena_(arena) { append(other.begin(), other.end()); }
  Vec(Vec&& other) noexcept
      : data_(other.data_), size_(other.size_), cap_(other.cap_), arena_(other.arena_) {
    other.data_ = nullptr;
    other.size_ = 0;
    other.cap_ = 0;
  }
  ~Vec() {
    destroy_all();
    if (data_ != nullptr) vec_detail::release(data_, arena_);
  }

  Vec& operator=(const Vec& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  Vec& operator=(Vec&& other) noexcept {
    if (this == &other) return *this;
    if (arena_ != other.arena_) {
      assign(other.begin(), other.end());
      return *this;
    }
    destroy_all();
    if (data_ != nullptr) vec_detail::release(data_, arena_);
    data_ = other.data_;
    size_ = other.size_;
    cap_ = other.cap_;
    other.data_ = nullptr;
    other.size_ = 0;
    other.cap_ = 0;
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return cap_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& front() { return data_[0]; }
  const T& front() const { return data_[0]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }
  Arena* arena() const { return arena_; }

  void reserve(size_t n) {
    if (n > cap_) regrow(n);
  }
  void push_back(const T& value) {
    if (size_ == cap_) return push_back_slow(T(value));
    ::new (At{data_ + size_}) T(value);
    ++size_;
  }
  void push_back(T&& value) {
    if (size_ == cap_) return push_back_slow(static_cast<T&&>(value));
    ::new (At{data_ + size_}) T(static_cast<T&&>(value));
    ++size_;
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == cap_) {
      push_back_slow(T(static_cast<Args&&>(args)...));
      return back();
    }
    T* slot = ::new (At{data_ + size_}) T(static_cast<Args&&>(args)...);
    ++size_;
    return *slot;
  }
  void pop_back() {
    --size_;
    data_[size_].~T();
  }
  void clear() {
    destroy_all();
    size_ = 0;
  }
  void resize(size_t n) {
    if (n < size_) return truncate(n);
    grow_to(n);
    for (; size_ < n; ++size_) ::new (At{data_ + size_}) T();
  }
  void resize(size_t n, const T& value) {
    if (n < size_) return truncate(n);
    if (n > cap_) {
      const T copy = value;  // `value` may be an element
      grow_to(n);
      fill_to(n, copy);
      return;
    }
    fill_to(n, value);
  }
  void assign(size_t n, const T& value) {
    const T copy = value;
    clear();
    resize(n, copy);
  }
  // The shipped core's braced lists: `Vec<NodeId>::of(a, b)` and
  // `v.assign_items(a, b)` (the items may be elements of v itself).
  template <class... Items>
  static Vec of(const Items&... items) {
    Vec out;
    out.reserve(sizeof...(Items));
    (out.push_back(T(items)), ...);
    return out;
  }
  template <class... Items>
  void assign_items(const Items&... items) {
    const T copies[] = {T(items)...};
    assign(copies, copies + sizeof...(Items));
  }
  void assign(const T* first, const T* last) {
    if (first >= data_ && first < data_ + size_) {  // a part of this vector
      Vec part(first, last);
      clear();
      append(part.begin(), part.end());
      return;
    }
    clear();
    append(first, last);
  }

  T* insert(const T* pos, const T& value) {
    const T copy = value;  // `value` may be an element that moves
    const size_t at = static_cast<size_t>(pos - data_);
    open_gap(at, 1);
    ::new (At{data_ + at}) T(static_cast<const T&>(copy));
    return data_ + at;
  }
  T* insert(const T* pos, size_t n, const T& value) {
    const T copy = value;
    const size_t at = static_cast<size_t>(pos - data_);
    if (n == 0) return data_ + at;
    open_gap(at, n);
    for (size_t i = 0; i < n; ++i) ::new (At{data_ + at + i}) T(copy);
    return data_ + at;
  }
  T* insert(const T* pos, const T* first, const T* last) {
    const size_t at = static_cast<size_t>(pos - data_);
    const size_t n = static_cast<size_t>(last - first);
    if (n == 0) return data_ + at;
    if (first >= data_ && first < data_ + size_) {  // a part of this vector
      Vec part(first, last);
      return insert(data_ + at, part.begin(), part.end());
    }
    open_gap(at, n);
    if constexpr (kBytes) {
      libc::memcpy(static_cast<void*>(data_ + at), first, n * sizeof(T));
    } else {
      for (size_t i = 0; i < n; ++i) ::new (At{data_ + at + i}) T(first[i]);
    }
    return data_ + at;
  }
  T* erase(const T* pos) { return erase(pos, pos + 1); }
  T* erase(const T* first, const T* last) {
    const size_t at = static_cast<size_t>(first - data_);
    const size_t n = static_cast<size_t>(last - first);
    if (n == 0) return data_ + at;
    for (size_t i = at; i + n < size_; ++i) data_[i] = static_cast<T&&>(data_[i + n]);
    truncate(size_ - n);
    return data_ + at;
  }
  void swap(Vec& other) noexcept {
    Vec tmp(static_cast<Vec&&>(other));
    other = static_cast<Vec&&>(*this);
    *this = static_cast<Vec&&>(tmp);
  }

  friend bool operator==(const Vec& a, const Vec& b) {
    if (a.size_ != b.size_) return false;
    for (size_t i = 0; i < a.size_; ++i) {
      if (!(a.data_[i] == b.data_[i])) return false;
    }
    return true;
  }
  friend bool operator!=(const Vec& a, const Vec& b) { return !(a == b); }

 private:
  static constexpr bool kBytes = is_trivially_copyable_v<T>;

  void append(const T* first, const T* last) {
    const size_t n = static_cast<size_t>(last - first);
    if (n == 0) return;
    reserve(size_ + n);
    if constexpr (kBytes) {
      libc::memcpy(static_cast<void*>(data_ + size_), first, n * sizeof(T));
      size_ += n;
    } else {
      for (size_t i = 0; i < n; ++i, ++size_) ::new (At{data_ + size_}) T(first[i]);
    }
  }
  // Copies of `value` up to size `n` (within the capacity). Byte-copied
  // elements go in blocks that double (tables of many slots are filled so).
  void fill_to(size_t n, const T& value) {
    if constexpr (kBytes) {
      if (size_ >= n) return;
      const size_t start = size_;
      ::new (At{data_ + size_}) T(value);
      for (size_t done = 1; done < n - start;) {
        const size_t more = done < n - start - done ? done : n - start - done;
        libc::memcpy(static_cast<void*>(data_ + start + done), data_ + start, more * sizeof(T));
        done += more;
      }
      size_ = n;
    } else {
      for (; size_ < n; ++size_) ::new (At{data_ + size_}) T(value);
    }
  }
  // Room for `n` elements, growing geometrically, so that a vector grown a
  // little at a time (resize(size() + 1)) is still copied O(1) times per element.
  void grow_to(size_t n) {
    if (n > cap_) regrow(vec_detail::grown_capacity(cap_, n, sizeof(T)));
  }
  void push_back_slow(T&& value) {
    regrow(vec_detail::grown_capacity(cap_, size_ + 1, sizeof(T)));
    ::new (At{data_ + size_}) T(static_cast<T&&>(value));
    ++size_;
  }
  // Moves the elements from `at` on by `n` places, leaving raw slots there.
  void open_gap(size_t at, size_t n) {
    grow_to(size_ + n);
    if constexpr (kBytes) {
      libc::memmove(static_cast<void*>(data_ + at + n), data_ + at, (size_ - at) * sizeof(T));
    } else {
      for (size_t i = size_; i > at; --i) {
        ::new (At{data_ + i - 1 + n}) T(static_cast<T&&>(data_[i - 1]));
        data_[i - 1].~T();
      }
    }
    size_ += n;
  }
  void truncate(size_t n) {
    if constexpr (!is_trivially_destructible_v<T>) {
      for (size_t i = n; i < size_; ++i) data_[i].~T();
    }
    size_ = n;
  }
  void destroy_all() {
    if constexpr (!is_trivially_destructible_v<T>) {
      for (size_t i = 0; i < size_; ++i) data_[i].~T();
    }
  }
  void regrow(size_t cap) {
    if (cap > (size_t(-1) / 4) / sizeof(T)) libc::abort();
    if constexpr (kBytes) {
      data_ = static_cast<T*>(
          vec_detail::regrow_bytes(data_, size_ * sizeof(T), cap * sizeof(T), alignof(T), arena_));
    } else {
      T* fresh = static_cast<T*>(vec_detail::allocate(cap * sizeof(T), alignof(T), arena_));
      for (size_t i = 0; i < size_; ++i) {
        ::new (At{fresh + i}) T(static_cast<T&&>(data_[i]));
        data_[i].~T();
      }
      if (data_ != nullptr) vec_detail::release(data_, arena_);
      data_ = fresh;
    }
    cap_ = cap;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t cap_ = 0;
  Arena* arena_ = nullptr;
};

}  // namespace tamblet
