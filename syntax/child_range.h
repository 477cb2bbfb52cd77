// A run of a node's children, read where they stand: no copy. It stays right
// until that node's child list changes.
#pragma once
#include <stddef.h>

#include "syntax/tree.h"

namespace tamblet {

class ChildRange {
 public:
  ChildRange() = default;
  ChildRange(const Child* first, const Child* last) : first_(first), last_(last) {}

  const Child* begin() const { return first_; }
  const Child* end() const { return last_; }
  size_t size() const { return static_cast<size_t>(last_ - first_); }
  bool empty() const { return first_ == last_; }
  // The last child; the range must not be empty.
  const Child& back() const { return last_[-1]; }

 private:
  const Child* first_ = nullptr;
  const Child* last_ = nullptr;
};

}  // namespace tamblet
