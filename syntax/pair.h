// Two values side by side, with the member names code reading a std::pair
// expects (there is no <utility> in the core).
#pragma once

namespace tamblet {

template <class A, class B>
struct Pair {
  A first;
  B second;

  constexpr Pair() = default;
  constexpr Pair(A a, B b) : first(static_cast<A&&>(a)), second(static_cast<B&&>(b)) {}
};

}  // namespace tamblet
