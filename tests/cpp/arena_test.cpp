#include "syntax/arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "syntax/owned.h"
#include "syntax/vec.h"

namespace tamblet {
namespace {

bool aligned(const void* p, size_t align) { return reinterpret_cast<uintptr_t>(p) % align == 0; }

TEST(Arena, AllocationsAreAlignedDisjointAndKeepTheirBytes) {
  Arena arena(64);  // small, so the requests below span several blocks
  struct Piece {
    unsigned char* at;
    size_t size;
  };
  Vec<Piece> pieces;
  const size_t aligns[] = {1, 2, 4, 8, 16};
  for (int i = 0; i < 200; ++i) {
    size_t align = aligns[i % 5];
    size_t size = 1 + (i * 7) % 50;
    if (i == 100) size = 1000;  // larger than any block so far
    auto* p = static_cast<unsigned char*>(arena.allocate(size, align));
    ASSERT_TRUE(aligned(p, align)) << "request " << i;
    std::memset(p, i & 0xFF, size);
    pieces.push_back({p, size});
  }
  // Every piece still holds what was written to it: no two overlap.
  for (size_t i = 0; i < pieces.size(); ++i) {
    for (size_t b = 0; b < pieces[i].size; ++b) {
      ASSERT_EQ(pieces[i].at[b], i & 0xFF) << "piece " << i << " byte " << b;
    }
  }
}

// A request no memory could hold ends the process, as a failed allocation
// does; it must never wrap around into a small block.
TEST(ArenaDeathTest, RefusesARequestNoBlockCouldHold) {
  Arena arena(64);
  EXPECT_DEATH(arena.allocate(size_t(-1) - 8, 8), "");
  Vec<uint64_t> v(&arena);
  EXPECT_DEATH(v.reserve(size_t(-1) / 4), "");
}

using ArenaVector = Vec<std::string>;

TEST(ArenaVec, GrowsInTheArenaAndCopiesGoToTheHeap) {
  Arena arena(128);
  ArenaVector v(&arena);
  for (int i = 0; i < 100; ++i) v.push_back("element number " + std::to_string(i));
  EXPECT_EQ(v.arena(), &arena);
  EXPECT_EQ(v[57], "element number 57");

  // A copy does not share the arena, so it may outlive it.
  ArenaVector copy(v);
  EXPECT_EQ(copy.arena(), nullptr);
  ArenaVector moved(std::move(v));
  EXPECT_EQ(moved.arena(), &arena);
  ASSERT_EQ(copy.size(), 100u);
  EXPECT_EQ(copy[99], "element number 99");
  EXPECT_EQ(moved[0], "element number 0");

  // Assigning between arenas moves the elements, never the arena.
  Arena other(128);
  ArenaVector there(&other);
  there = std::move(moved);
  EXPECT_EQ(there.arena(), &other);
  EXPECT_EQ(there[42], "element number 42");
}

TEST(Owned, MovesReleasesAndDeletesOnce) {
  static int alive = 0;
  struct Counted {
    explicit Counted(int v) : value(v) { ++alive; }
    ~Counted() { --alive; }
    int value;
  };
  {
    Owned<Counted> a = Owned<Counted>::make(7);
    EXPECT_EQ(alive, 1);
    Owned<Counted> b(std::move(a));
    EXPECT_FALSE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->value, 7);
    Owned<Counted> c = Owned<Counted>::make(8);
    c = std::move(b);  // the 8 goes
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(c->value, 7);
    Counted* raw = c.release();
    EXPECT_FALSE(c);
    EXPECT_EQ(alive, 1);
    free_on_heap(raw);  // how the core gives back what make() made
    EXPECT_EQ(alive, 0);
    c = Owned<Counted>::make(9);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace tamblet
