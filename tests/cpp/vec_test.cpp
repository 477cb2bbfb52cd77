#include "syntax/vec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "syntax/arena.h"

namespace tamblet {
namespace {

// Elements of both kinds the vector handles: copied as bytes, and moved one
// by one (a string long enough to own heap memory, so a missed move or a
// double destruction shows under the sanitizers).
uint32_t make(uint32_t seed, uint32_t) { return seed; }
std::string make(uint32_t seed, std::string) { return "element with heap storage " + std::to_string(seed); }

template <class T>
void expect_same(const Vec<T>& got, const std::vector<T>& want, int step) {
  ASSERT_EQ(got.size(), want.size()) << "step " << step;
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "step " << step << " at " << i;
}

// Runs the same pseudo-random edits on a Vec and on the standard vector and
// compares them after each one; edits include those whose argument is an
// element of the vector itself, which growth may move.
template <class T>
void run_against_std(Arena* arena) {
  Vec<T> v(arena);
  std::vector<T> model;
  uint32_t state = 12345;
  auto next = [&](uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
  };
  for (int step = 0; step < 3000; ++step) {
    const uint32_t op = next(10);
    const size_t n = model.size();
    const T value = make(static_cast<uint32_t>(step), T());
    switch (op) {
      case 0:
      case 1:
        v.push_back(value);
        model.push_back(value);
        break;
      case 2:
        if (n > 0) {  // an element of its own, while the vector may grow
          const size_t i = next(static_cast<uint32_t>(n));
          v.push_back(v[i]);
          model.push_back(T(model[i]));
        }
        break;
      case 3: {
        const size_t at = next(static_cast<uint32_t>(n + 1));
        v.insert(v.begin() + at, value);
        model.insert(model.begin() + static_cast<long>(at), value);
        break;
      }
      case 4:
        if (n > 0) {  // a stretch of its own elements
          const size_t a = next(static_cast<uint32_t>(n));
          const size_t b = a + next(static_cast<uint32_t>(n - a + 1));
          const size_t at = next(static_cast<uint32_t>(n + 1));
          v.insert(v.begin() + at, v.begin() + a, v.begin() + b);
          std::vector<T> part(model.begin() + static_cast<long>(a), model.begin() + static_cast<long>(b));
          model.insert(model.begin() + static_cast<long>(at), part.begin(), part.end());
        }
        break;
      case 5:
        if (n > 0) {
          const size_t a = next(static_cast<uint32_t>(n));
          const size_t b = a + next(static_cast<uint32_t>(n - a + 1));
          v.erase(v.begin() + a, v.begin() + b);
          model.erase(model.begin() + static_cast<long>(a), model.begin() + static_cast<long>(b));
        }
        break;
      case 6:
        if (n > 0) {
          v.pop_back();
          model.pop_back();
        }
        break;
      case 7: {
        const size_t to = next(static_cast<uint32_t>(n + 8));
        v.resize(to, value);
        model.resize(to, value);
        break;
      }
      case 8:
        if (n > 0 && next(8) == 0) {  // keeps a part of itself
          const size_t a = next(static_cast<uint32_t>(n));
          v.assign(v.begin() + a, v.end());
          model.assign(model.begin() + static_cast<long>(a), model.end());
        }
        break;
      case 9: {
        const size_t count = next(4);
        const size_t at = next(static_cast<uint32_t>(n + 1));
        v.insert(v.begin() + at, count, value);
        model.insert(model.begin() + static_cast<long>(at), count, value);
        break;
      }
    }
    expect_same(v, model, step);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_EQ(v.arena(), arena);
}

// Filling many slots at once (byte-copied elements go in doubling blocks):
// every length from each start, with the value one of the vector's own
// elements or not, within the capacity and past it.
TEST(Vec, ResizeFillsEverySlotWithTheValue) {
  for (size_t from : {0, 1, 2, 5, 64}) {
    for (size_t to = from; to < from + 140; ++to) {
      for (bool own : {false, true}) {
        for (bool roomy : {false, true}) {
          Vec<uint32_t> v;
          std::vector<uint32_t> model;
          if (roomy) v.reserve(from + 140);
          for (size_t k = 0; k < from; ++k) {
            v.push_back(static_cast<uint32_t>(k + 1));
            model.push_back(static_cast<uint32_t>(k + 1));
          }
          const uint32_t value = own && from > 0 ? v[from - 1] : 0xABCD1234u;
          v.resize(to, own && from > 0 ? v[from - 1] : value);
          model.resize(to, value);
          expect_same(v, model, static_cast<int>(to));
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

TEST(Vec, BytesEditsMatchTheStandardVector) { run_against_std<uint32_t>(nullptr); }
TEST(Vec, MovedElementsEditsMatchTheStandardVector) { run_against_std<std::string>(nullptr); }

TEST(Vec, EditsInAnArenaMatchTheStandardVector) {
  Arena arena(64);
  run_against_std<uint32_t>(&arena);
  Arena other(64);
  run_against_std<std::string>(&other);
}

}  // namespace
}  // namespace tamblet
