#include "syntax/vec.h"
#include "tests/cpp/stack_support.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tamblet::testing {

// The stack is a fresh mapping: its pages become resident only when the
// thread touches them, so the lowest resident page is the deepest the stack
// went. Asking the kernel (mincore) costs a byte per page, where painting the
// stack and scanning it back cost every byte of it, twice, which under the
// sanitizers' instrumentation took longer than the code measured. The answer
// is rounded up to whole pages, so it never reports less than was used.
size_t stack_used(size_t size, const std::function<void()>& body) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size = (size + page - 1) / page * page;
  void* region = mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) return SIZE_MAX;
  mprotect(region, page, PROT_NONE);
  auto* stack = static_cast<unsigned char*>(region) + page;
  // A huge page would make a touch of one byte count as 2 MiB used.
  madvise(stack, size, MADV_NOHUGEPAGE);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, stack, size);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  if (pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)) != 0) {
    // The body never ran: its caller's defaults must not read as its results.
    std::fprintf(stderr, "stack_used: cannot start a thread on a %zu-byte stack\n", size);
    std::abort();
  }
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  Vec<unsigned char> resident(size / page);
  size_t used = SIZE_MAX;
  if (mincore(stack, size, resident.data()) == 0) {
    size_t untouched = 0;
    while (untouched < resident.size() && (resident[untouched] & 1) == 0) ++untouched;
    used = size - untouched * page;
  }
  munmap(region, size + page);
  return used;
}

}  // namespace tamblet::testing
