// Objects on the heap without a C++ library: memory from malloc, objects
// built in it by a placement form of the project's own (`::new (At{p}) T`)
// and destroyed by hand. The core never replaces the global operator new
// (it is loaded into the compiler's process, whose allocator is not ours),
// and never calls it: that would link the C++ runtime.
//
// Exhausted memory ends the process, like a failed allocation anywhere in
// the compiler that runs us; only the C ABI's constructors report it (null).
#pragma once

#include "syntax/always_inline.h"
#include "syntax/c_library.h"
#include "syntax/moves.h"

namespace tamblet {

// Where a placement new builds its object.
struct At {
  void* where;
};

}  // namespace tamblet

// Not noexcept, so a new-expression does not test the result for null. The
// matching delete is what a constructor that throws (only in tests, built
// with exceptions) would call: there is nothing to give back.
[[nodiscard]] TAMBLET_ALWAYS_INLINE void* operator new(size_t, tamblet::At at) { return at.where; }
TAMBLET_ALWAYS_INLINE void operator delete(void*, tamblet::At) noexcept {}

namespace tamblet {

// `bytes` from malloc, or the end of the process.
TAMBLET_ALWAYS_INLINE void* allocate_or_abort(size_t bytes) {
  void* p = libc::malloc(bytes == 0 ? 1 : bytes);
  if (p == nullptr) libc::abort();
  return p;
}

// What malloc's memory is aligned for on every platform the core builds on.
inline constexpr size_t kMallocAlign = 2 * sizeof(void*);

template <class T, class... Args>
T* make_on_heap(Args&&... args) {
  static_assert(alignof(T) <= kMallocAlign, "malloc does not align for this type");
  return ::new (At{allocate_or_abort(sizeof(T))}) T(tamblet::forward<Args>(args)...);
}

// A default-initialised T: a trivial one (raw storage) is left unset.
template <class T>
T* make_uninitialised_on_heap() {
  static_assert(alignof(T) <= kMallocAlign, "malloc does not align for this type");
  return ::new (At{allocate_or_abort(sizeof(T))}) T;
}

// A value-initialised T, or null when there is no memory for it.
template <class T>
T* try_make_on_heap() {
  static_assert(alignof(T) <= kMallocAlign, "malloc does not align for this type");
  void* p = libc::malloc(sizeof(T));
  if (p == nullptr) return nullptr;
  return ::new (At{p}) T();
}

// Destroys and frees what make_on_heap made (null: nothing).
template <class T>
void free_on_heap(T* p) {
  if (p == nullptr) return;
  p->~T();
  libc::free(const_cast<void*>(static_cast<const void*>(p)));
}

}  // namespace tamblet
