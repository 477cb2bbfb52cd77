// The token mutator: what it writes fits, mostly lexes again, differs from
// the input, and now and then unbalances the groups or nests them deeply.
#include "fuzz/token_mutator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "syntax/vec.h"
#include "text/lexer.h"
#include "text/source_map.h"

namespace tamblet::fuzz {
namespace {

constexpr std::string_view kItem =
    "impl<T: Send> Store for Memory<T> { async fn get(&self, key: &str) -> Option<u8> { self.map.get(key) } "
    "fn put(&mut self, (k, v): (String, u8)) { self.map.insert(k, v); } }";

struct Counts {
  int runs = 0, written = 0, lexed = 0, changed = 0, deep = 0;
};

// Deepest group nesting of text that lexes.
int nesting(const Tree& tree) {
  int depth = 0, deepest = 0;
  for (const Token& t : tree.tokens) {
    if (t.kind == TokKind::Open) deepest = std::max(deepest, ++depth);
    if (t.kind == TokKind::Close) --depth;
  }
  return deepest;
}

Counts mutate_many(std::string_view input, size_t max_size, int runs) {
  Counts c;
  for (int seed = 0; seed < runs; ++seed) {
    Vec<uint8_t> buf(max_size);
    std::memcpy(buf.data(), input.data(), input.size());
    size_t n = mutate_tokens(buf.data(), input.size(), max_size, static_cast<unsigned>(seed));
    ++c.runs;
    if (n == 0) continue;
    EXPECT_LE(n, max_size);
    ++c.written;
    std::string_view out(reinterpret_cast<const char*>(buf.data()), n);
    if (out != input) ++c.changed;
    Tree tree;
    SourceMap map;
    if (lex(out, tree, map).ok()) {
      ++c.lexed;
      if (nesting(tree) > 100) ++c.deep;
    }
  }
  return c;
}

TEST(TokenMutator, WritesChangedTextThatMostlyLexes) {
  Counts c = mutate_many(kItem, 1 << 16, 2000);
  EXPECT_GT(c.written, c.runs * 9 / 10);
  EXPECT_GT(c.changed, c.written * 9 / 10);
  // Unbalanced groups are wanted now and then, not most of the time.
  EXPECT_GT(c.lexed, c.written * 3 / 4);
  EXPECT_LT(c.lexed, c.written);
  EXPECT_GT(c.deep, 0);
}

TEST(TokenMutator, StaysWithinTheSizeItIsGiven) {
  // Just room for the input: nothing deep fits, and nothing larger is written.
  Counts c = mutate_many(kItem, kItem.size() + 16, 500);
  EXPECT_GT(c.written, 0);
  EXPECT_EQ(c.deep, 0);
}

TEST(TokenMutator, LeavesTextThatDoesNotLexToTheCaller) {
  std::string bad = "fn f() { \"unterminated }";
  std::vector<uint8_t> buf(bad.begin(), bad.end());
  buf.resize(4096);
  EXPECT_EQ(mutate_tokens(buf.data(), bad.size(), buf.size(), 1), 0u);
}

TEST(TokenMutator, CrossOverSplicesATreeOfTheOther) {
  const std::string a = "trait A { fn a(); }", b = "impl B for C { async fn zebra(&self) {} }";
  int spliced = 0;
  for (unsigned seed = 0; seed < 200; ++seed) {
    Vec<uint8_t> out(4096);
    size_t n = cross_over_tokens(reinterpret_cast<const uint8_t*>(a.data()), a.size(),
                                 reinterpret_cast<const uint8_t*>(b.data()), b.size(), out.data(), out.size(), seed);
    ASSERT_LE(n, out.size());
    std::string_view text(reinterpret_cast<const char*>(out.data()), n);
    if (text.find("zebra") != std::string_view::npos || text.find("impl") != std::string_view::npos) ++spliced;
  }
  EXPECT_GT(spliced, 20);
}

}  // namespace
}  // namespace tamblet::fuzz
