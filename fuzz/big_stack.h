// Running a check on a thread with a stack of its own size.
#pragma once
#include <cstddef>
#include <functional>

namespace tamblet::fuzz {

// The sanitizers make every frame several times larger than in a normal
// build; this leaves the core room for its full nesting bound either way,
// while a recursion without a bound still overflows on deep input.
inline constexpr size_t kCheckStackBytes = size_t{64} << 20;

// Runs `body` on a new thread with a stack of `bytes` and waits for it; runs it
// on the calling thread if no thread can be made.
void run_with_stack(size_t bytes, const std::function<void()>& body);

}  // namespace tamblet::fuzz
