// Syntax that one invocation builds alike many times (the same attribute on
// every method, say) is built once and held after: the rewriting keeps it
// here, one Memo per invocation, owned by the expansion of the item.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "syntax/moves.h"
#include "syntax/pair.h"
#include "syntax/tree.h"
#include "syntax/vec.h"

namespace tamblet {

// What is kept: a node, the nodes inside it that every user replaces
// (placeholders), found once instead of on every use.
struct Kept {
  static constexpr size_t kMaxMarks = 6;
  NodeId node;  // invalid when nothing is kept yet
  NodeId marks[kMaxMarks];
  uint32_t text = 0;  // a Shape's copy: where the text of its tokens starts in the tree's text
};

class Memo {
 public:
  // What is kept under `key` (the address of what builds it: its template,
  // its Shape), or an invalid node.
  Kept get(const void* key) const {
    for (const auto& [k, kept] : entries_) {
      if (k == key) return kept;
    }
    return Kept{};
  }
  void set(const void* key, const Kept& kept) { entries_.emplace_back(key, kept); }

 private:
  Vec<Pair<const void*, Kept>> entries_;  // a handful of entries
};

}  // namespace tamblet
