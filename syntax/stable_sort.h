// A stable sort written here rather than taken from <algorithm>, whose header
// costs every translation unit that includes it more than most of our sources.
#pragma once
#include <stddef.h>

#include "syntax/moves.h"
#include "syntax/owned.h"

namespace tamblet {

// Sorts first[0..n) by `less`, equal elements keeping their order. Runs of a
// few elements are sorted by insertion in place; longer lists are then merged
// bottom-up through a buffer of n elements: O(n log n), without recursion.
template <class T, class Less>
void stable_sort(T* first, size_t n, Less less) {
  constexpr size_t kRun = 16;
  for (size_t start = 0; start < n; start += kRun) {
    const size_t end = n - start > kRun ? start + kRun : n;
    for (size_t i = start + 1; i < end; ++i) {
      T value = tamblet::move(first[i]);
      size_t j = i;
      for (; j > start && less(value, first[j - 1]); --j) first[j] = tamblet::move(first[j - 1]);
      first[j] = tamblet::move(value);
    }
  }
  if (n <= kRun) return;
  OwnedArray<T> buffer(n);
  T* from = first;
  T* to = buffer.get();
  for (size_t width = kRun; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = n - lo > width ? lo + width : n;
      const size_t hi = n - mid > width ? mid + width : n;
      size_t a = lo, b = mid, out = lo;
      // The left run's element wins a tie: that keeps the sort stable.
      while (a < mid && b < hi) to[out++] = tamblet::move(less(from[b], from[a]) ? from[b++] : from[a++]);
      while (a < mid) to[out++] = tamblet::move(from[a++]);
      while (b < hi) to[out++] = tamblet::move(from[b++]);
    }
    tamblet::swap(from, to);
  }
  if (from != first) {
    for (size_t i = 0; i < n; ++i) first[i] = tamblet::move(from[i]);
  }
}

}  // namespace tamblet
