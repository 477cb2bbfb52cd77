// Groups of the output numbered by content (see GroupTable).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "syntax/c_library.h"
#include "syntax/no_index.h"
#include "syntax/owned.h"
#include "syntax/vec.h"

namespace tamblet {

// Numbers the new groups of the output by content, so that a group equal to
// an earlier one (same delimiter and spans, and children equal one by one: the
// same token shapes, the same reused input, equal groups) goes out as one
// REPEAT of the earlier group, which the host hands back again instead of
// building it anew. Groups are numbered bottom-up (hash-consing): a group's
// key holds its children's numbers, so comparing two groups is one look at
// their direct children. Children of the open groups are collected on one
// stack of atoms.
class GroupTable {
 public:
  // Atoms: what a child of a group is, in 64 bits.
  static uint64_t token_atom(uint32_t shape) { return (uint64_t{1} << 32) | shape; }
  static uint64_t reuse_atom(uint32_t origin) { return (uint64_t{2} << 32) | origin; }
  static uint64_t group_atom(uint32_t id) { return (uint64_t{3} << 32) | id; }

  // The children of the open groups, innermost last. Each comes from a
  // record or token read (a closed group's children give way to it), so
  // there are never more than those: a buffer of that size, no growth.
  class Atoms {
   public:
    explicit Atoms(size_t capacity) : data_(capacity) {}
    void push(uint64_t a) { data_[size_++] = a; }
    void truncate(size_t n) { size_ = n; }
    size_t size() const { return size_; }
    const uint64_t* data() const { return data_.get(); }

   private:
    OwnedArray<uint64_t> data_;
    size_t size_ = 0;
  };

  // `capacity`: the number of tokens or records whose children it numbers.
  // Each of them is a child of one group at most, and every group is one at
  // least, so neither the groups nor their children kept outgrow it.
  explicit GroupTable(size_t capacity)
      : atoms(capacity), entries_(capacity), pool_(capacity) {}

  Atoms atoms;

  struct Found {
    uint32_t id;
    bool earlier;        // an equal group came before
    uint32_t first_open;  // output index of the first equal group's OPEN
  };

  // The number under which the host keeps group `id` for its repeats: given
  // at the first repeat, dense from 0; `fresh` tells whether it was new.
  uint32_t slot(uint32_t id, bool& fresh) {
    Entry& en = entries_[id];
    fresh = en.slot == kNoIndex;
    if (fresh) en.slot = slots_given_++;
    return en.slot;
  }

  // The number of the group whose children are atoms[start..], which then
  // leave the stack; `first_open` is its OPEN record, kept if it is new.
  Found close(uint64_t head_a, uint64_t head_b, size_t start, uint32_t first_open) {
    const uint64_t* kids = atoms.data() + start;
    const size_t n = atoms.size() - start;
    if (2 * (entry_count_ + 1) > slots_.size()) grow();
    const size_t h = hash(head_a, head_b, kids, n);
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const uint32_t e = slots_[i];
      if (e == kNoIndex) {
        const uint32_t id = entry_count_++;
        entries_[id] = Entry{head_a, head_b, pool_size_, static_cast<uint32_t>(n), first_open, kNoIndex, h};
        copy(kids, pool_.get() + pool_size_, n);
        pool_size_ += static_cast<uint32_t>(n);
        slots_[i] = id;
        atoms.truncate(start);
        return Found{id, false, first_open};
      }
      const Entry& en = entries_[e];
      if (en.hash == h && en.head_a == head_a && en.head_b == head_b && en.len == n &&
          same(kids, pool_.get() + en.start, n)) {
        atoms.truncate(start);
        return Found{e, true, en.first_open};
      }
    }
  }

 private:
  struct Entry {
    uint64_t head_a, head_b;
    uint32_t start, len;  // children in pool_
    uint32_t first_open;
    uint32_t slot;  // kNoIndex until the group is first repeated
    size_t hash;
  };

  static size_t hash(uint64_t a, uint64_t b, const uint64_t* kids, size_t n) {
    uint64_t h = a * 0x9E3779B97F4A7C15ull ^ b;
    for (size_t k = 0; k < n; ++k) h = (h ^ kids[k]) * 0x100000001B3ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }

  // Children compared and copied as bytes, which the compiler turns into
  // its block compare and copy (as <algorithm> does for such types).
  static bool same(const uint64_t* a, const uint64_t* b, size_t n) {
    return n == 0 || __builtin_memcmp(a, b, n * sizeof(uint64_t)) == 0;
  }
  static void copy(const uint64_t* from, uint64_t* to, size_t n) {
    if (n != 0) libc::memcpy(to, from, n * sizeof(uint64_t));
  }

  void grow() {
    slots_.assign(slots_.empty() ? 64 : 2 * slots_.size(), kNoIndex);
    const size_t mask = slots_.size() - 1;
    for (uint32_t e = 0; e < entry_count_; ++e) {
      size_t i = entries_[e].hash & mask;
      while (slots_[i] != kNoIndex) i = (i + 1) & mask;
      slots_[i] = e;
    }
  }

  OwnedArray<Entry> entries_;
  uint32_t entry_count_ = 0;
  OwnedArray<uint64_t> pool_;
  uint32_t pool_size_ = 0;
  Vec<uint32_t> slots_;
  uint32_t slots_given_ = 0;
};

}  // namespace tamblet
