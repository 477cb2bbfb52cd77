// Moving and forwarding values: what the core needs of <utility>. Always
// called qualified (`tamblet::move`), so that a test's std types never make
// argument-dependent lookup pick the standard library's function as well.
#pragma once

#include "syntax/always_inline.h"
#include "syntax/traits.h"

namespace tamblet {

template <class T>
TAMBLET_ALWAYS_INLINE constexpr typename RemoveReference<T>::type&& move(T&& value) noexcept {
  return static_cast<typename RemoveReference<T>::type&&>(value);
}

template <class T>
TAMBLET_ALWAYS_INLINE constexpr T&& forward(typename RemoveReference<T>::type& value) noexcept {
  return static_cast<T&&>(value);
}

template <class T>
TAMBLET_ALWAYS_INLINE constexpr void swap(T& a, T& b) noexcept {
  T taken = static_cast<T&&>(a);
  a = static_cast<T&&>(b);
  b = static_cast<T&&>(taken);
}

template <class T, class U = T>
TAMBLET_ALWAYS_INLINE constexpr T exchange(T& target, U&& value) noexcept {
  T old = static_cast<T&&>(target);
  target = static_cast<U&&>(value);
  return old;
}

}  // namespace tamblet
