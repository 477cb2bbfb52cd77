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

  // Equal to any pair of the same values (another Pair, or a test's std::pair).
  template <class P>
    requires requires(const P& p) {
      p.first == p.first;
      p.second == p.second;
    }
  friend constexpr bool operator==(const Pair& a, const P& b) {
    return a.first == b.first && a.second == b.second;
  }
};

}  // namespace tamblet
