// Positions of keys that the caller keeps in an array of its own, found by
// hash in constant expected time. The core's few lookup tables are built on
// it instead of the standard unordered and ordered containers: their headers
// cost every translation unit of a clean build a tenth of a second.
//
// The index stores no keys: a lookup gives the hash and a test of whether
// the key at a position is the one sought, so a key lives once, where the
// caller already keeps it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "syntax/no_index.h"
#include "syntax/str.h"
#include "syntax/vec.h"

namespace tamblet {

// Spreads the bits of x over the whole word, so that its low bits can pick
// a slot.
inline uint64_t mix_hash(uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9u;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBu;
  x ^= x >> 31;
  return x;
}

inline uint64_t hash_text(Str text) {
  uint64_t h = 0xCBF29CE484222325u;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001B3u;
  }
  return mix_hash(h);
}

class HashIndex {
 public:
  size_t size() const { return size_; }

  // The position recorded with `hash` for which `same(position)` holds, or
  // kNoIndex.
  template <class Same>
  uint32_t find(uint64_t hash, Same same) const {
    if (slots_.empty()) return kNoIndex;
    const uint32_t h = fold(hash);
    for (size_t i = h & mask();; i = (i + 1) & mask()) {
      const Slot& slot = slots_[i];
      if (slot.position == kNoIndex) return kNoIndex;
      if (slot.hash == h && same(slot.position)) return slot.position;
    }
  }

  // Records `position` (below kNoIndex) with `hash`. The caller has looked its
  // key up and not found it: a key recorded twice would be found at either.
  void insert(uint64_t hash, uint32_t position) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    place(Slot{fold(hash), position});
    ++size_;
  }

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t position = kNoIndex;  // kNoIndex: the slot is free
  };

  static uint32_t fold(uint64_t hash) { return static_cast<uint32_t>(hash ^ (hash >> 32)); }
  size_t mask() const { return slots_.size() - 1; }
  // Linear probing; at most half the slots are taken, so a free one is near.
  void place(Slot slot) {
    size_t i = slot.hash & mask();
    while (slots_[i].position != kNoIndex) i = (i + 1) & mask();
    slots_[i] = slot;
  }
  // Doubles the slots (a power of two, at least 8) and places every entry
  // again: each entry is moved a constant number of times on average.
  void grow() {
    Vec<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 8 : old.size() * 2, Slot{});
    for (const Slot& slot : old) {
      if (slot.position != kNoIndex) place(slot);
    }
  }

  Vec<Slot> slots_;
  size_t size_ = 0;
};

}  // namespace tamblet
