// Inside rustc the core allocates from the compiler's allocator, which keeps
// freed memory for the next invocation. glibc's defaults instead give the top
// of the heap (and every block past its mmap threshold) back to the system on
// free and fault it in again on the next pass, which made a small pass of the
// core twice as slow as the same work inside the compiler and bent the growth
// figures. The benchmarks keep freed memory, as the compiler's allocator does.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

inline void keep_freed_memory() {
#if defined(__GLIBC__)
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_MAX, 0);  // every block from the heap, so freeing keeps it
#endif
}
