// A bump arena.
//
// The memory of a tree's node children (see tree.h): many small vectors,
// given back all at once with the tree. Written here rather than taken from
// <memory_resource>, whose header (with <shared_mutex> and the clocks under
// it) took as long to compile as several of our sources, in every unit.
#pragma once
#include <stddef.h>

#include "syntax/always_inline.h"
#include "syntax/c_library.h"
#include "syntax/heap.h"

namespace tamblet {

// Hands out memory from blocks that grow geometrically; frees nothing until
// it is destroyed.
class Arena {
 public:
  explicit Arena(size_t first_block) : next_block_(first_block) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    while (blocks_ != nullptr) {
      Block* next = blocks_->next;
      libc::free(blocks_);
      blocks_ = next;
    }
  }

  // In line where it is called: a tree's child lists come from here, one or
  // more per node.
  TAMBLET_ALWAYS_INLINE void* allocate(size_t bytes, size_t align) {
    // Only a request past any memory there is gets here: like a failed
    // allocation anywhere, it ends the process (the core is built without
    // exceptions; the compiler itself aborts when memory runs out).
    if (bytes > kMaxRequest) libc::abort();
    size_t start = (used_ + align - 1) & ~(align - 1);
    if (blocks_ == nullptr || start > capacity_ || bytes > capacity_ - start) {
      grow(bytes + align);
      start = (used_ + align - 1) & ~(align - 1);
    }
    used_ = start + bytes;
    return data(blocks_) + start;
  }

 private:
  // A block's header; its memory follows it.
  struct alignas(kMallocAlign) Block {
    Block* next;
  };
  static constexpr size_t kMaxRequest = size_t(-1) / 4;
  static char* data(Block* b) { return reinterpret_cast<char*>(b + 1); }

  [[gnu::noinline]] void grow(size_t at_least) {
    size_t size = next_block_ > at_least ? next_block_ : at_least;
    blocks_ = ::new (At{allocate_or_abort(sizeof(Block) + size)}) Block{blocks_};
    capacity_ = size;
    used_ = 0;
    next_block_ = size < kMaxRequest ? size * 2 : size;
  }

  Block* blocks_ = nullptr;
  size_t capacity_ = 0;  // bytes of the newest block
  size_t used_ = 0;      // bytes handed out from it
  size_t next_block_;
};

}  // namespace tamblet
