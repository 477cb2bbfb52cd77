#include "syntax/hash_index.h"
#include "syntax/vec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tamblet {
namespace {

// Keys kept by the test, as a caller keeps them; `hash_of` may make every
// key collide, which leaves the equality test alone to tell them apart.
struct Keys {
  Vec<std::string> text;
  HashIndex index;
  uint64_t (*hash_of)(const std::string&);

  uint32_t find(const std::string& key) const {
    return index.find(hash_of(key), [&](uint32_t p) { return text[p] == key; });
  }
  void add(const std::string& key) {
    index.insert(hash_of(key), static_cast<uint32_t>(text.size()));
    text.push_back(key);
  }
};

uint64_t real_hash(const std::string& key) { return hash_text(key); }
uint64_t one_hash(const std::string&) { return 42; }

TEST(HashIndex, FindsEveryKeyAtItsPositionThroughGrowth) {
  for (auto hash_of : {real_hash, one_hash}) {
    Keys keys{{}, {}, hash_of};
    EXPECT_EQ(keys.find("a"), kNoIndex);  // no slots yet
    const uint32_t count = hash_of == one_hash ? 300 : 5000;
    for (uint32_t i = 0; i < count; ++i) {
      const std::string key = "k" + std::to_string(i);
      ASSERT_EQ(keys.find(key), kNoIndex) << key;
      keys.add(key);
    }
    EXPECT_EQ(keys.index.size(), count);
    for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(keys.find("k" + std::to_string(i)), i);
    EXPECT_EQ(keys.find("k"), kNoIndex);
    EXPECT_EQ(keys.find(""), kNoIndex);
  }
}

TEST(HashIndex, TextHashSeesEveryByte) {
  EXPECT_NE(hash_text("ab"), hash_text("ba"));
  EXPECT_NE(hash_text(""), hash_text(std::string(1, '\0')));
  EXPECT_NE(hash_text("a"), hash_text("a\xFF"));
  EXPECT_NE(mix_hash(1), mix_hash(uint64_t{1} << 32));
}

}  // namespace
}  // namespace tamblet
