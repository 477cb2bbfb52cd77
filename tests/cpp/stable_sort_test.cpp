/*
 * Checks stable_sort against two references: std::stable_sort on generated keys with many ties,
 * and a plain ascending sequence for input that is already sorted or reversed. Both tests pass a
 * raw pointer and a length and compare the whole result afterwards.
 */
#include "syntax/stable_sort.h"
#include "syntax/vec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace tamblet {
namespace {

struct Item {
  uint32_t key;
  uint32_t position;  // where it started: tells equal keys apart
  // Equality covers position as well as key, while the sort's comparison sees the key alone, so
  // two tied items that swap places make the vectors differ.
  bool operator==(const Item&) const = default;
};

// Keys from a small range make many ties; the lengths sit on both sides of
// the insertion-sorted runs and of the merge passes.
TEST(StableSort, OrdersLikeTheStandardStableSort) {
  struct Case {
    size_t length;
    uint32_t key_range;
  };
  const Case cases[] = {{0, 1},  {1, 1},  {2, 2},   {15, 3},   {16, 4},    {17, 4},
                        {31, 2}, {32, 5}, {33, 5},  {100, 1},  {257, 7},   {1000, 1000},
                        {4099, 3}, {5000, 100000}};
  uint32_t seed = 12345;
  for (const Case& c : cases) {
    Vec<Item> items;
    for (uint32_t i = 0; i < c.length; ++i) {
      // Unsigned arithmetic wraps, so the sequence is the same on each run. The shift drops the
      // low bits, which repeat quickly in such a generator.
      seed = seed * 1103515245u + 12345u;
      items.push_back(Item{(seed >> 8) % c.key_range, i});
    }
    Vec<Item> expected = items;
    auto less = [](const Item& a, const Item& b) { return a.key < b.key; };
    std::stable_sort(expected.begin(), expected.end(), less);
    stable_sort(items.data(), items.size(), less);
    EXPECT_EQ(items, expected) << "length " << c.length << ", keys below " << c.key_range;
  }
}

TEST(StableSort, SortsInputAlreadyInOrderOrReversed) {
  for (size_t length : {40u, 1025u}) {
    Vec<uint32_t> up, down;
    for (uint32_t i = 0; i < length; ++i) {
      up.push_back(i);
      // For length 40 this gives 39 down to 0.
      down.push_back(static_cast<uint32_t>(length) - 1 - i);
    }
    const Vec<uint32_t> expected = up;
    auto less = [](uint32_t a, uint32_t b) { return a < b; };
    stable_sort(up.data(), up.size(), less);
    stable_sort(down.data(), down.size(), less);
    EXPECT_EQ(up, expected);
    EXPECT_EQ(down, expected);
  }
}

}  // namespace
}  // namespace tamblet
