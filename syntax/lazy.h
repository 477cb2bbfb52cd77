// A value made the first time it is asked for, meant as a function-local
// static:
//
//   static const Lazy<Template> kWhere("where $pred");
//   kWhere->instantiate(…);
//
// Its constructor is constexpr and it has no destructor, so the static is
// initialised by the compiler, never at run time: no guard for the C++
// runtime to take (the core links none), no destructor registered to run at
// exit. Reentrant: threads that race to make the value each make one, the
// first published wins and the others are freed. The value itself is never
// freed (it lives as long as the process that loaded the core).
//
// T is made from one constant argument of type T::Source.
#pragma once

#include "syntax/heap.h"

#if defined(_MSC_VER) && !defined(__clang__)
extern "C" void* _InterlockedCompareExchangePointer(void* volatile* target, void* exchange, void* comparand);
#pragma intrinsic(_InterlockedCompareExchangePointer)
#endif

namespace tamblet {

template <class T>
class Lazy {
 public:
  using Source = typename T::Source;

  constexpr explicit Lazy(Source source) : source_(source) {}
  Lazy(const Lazy&) = delete;
  Lazy& operator=(const Lazy&) = delete;

  const T& get() const {
    T* made = load();
    if (made != nullptr) return *made;
    T* fresh = make_on_heap<T>(source_);
    T* first = publish(fresh);
    if (first != fresh) free_on_heap(fresh);
    return *first;
  }
  const T& operator*() const { return get(); }
  const T* operator->() const { return &get(); }

 private:
#if defined(_MSC_VER) && !defined(__clang__)
  // Both a full barrier; the load exchanges null for null.
  void* volatile* slot() const { return reinterpret_cast<void* volatile*>(&made_); }
  T* load() const { return static_cast<T*>(_InterlockedCompareExchangePointer(slot(), nullptr, nullptr)); }
  T* publish(T* fresh) const {
    void* before = _InterlockedCompareExchangePointer(slot(), fresh, nullptr);
    return before == nullptr ? fresh : static_cast<T*>(before);
  }
#else
  T* load() const { return __atomic_load_n(&made_, __ATOMIC_ACQUIRE); }
  // The value in place once this returns: `fresh` if none was, else the first.
  T* publish(T* fresh) const {
    T* expected = nullptr;
    if (__atomic_compare_exchange_n(&made_, &expected, fresh, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
      return fresh;
    }
    return expected;
  }
#endif

  Source source_;
  mutable T* made_ = nullptr;
};

}  // namespace tamblet
