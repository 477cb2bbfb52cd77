// Measuring how much stack a piece of the core uses.
#pragma once
#include <cstddef>
#include <functional>

namespace tamblet::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// Runs `body` on a thread whose stack is `size` bytes above a guard page;
// returns the number of bytes of it that were used, in whole pages (SIZE_MAX
// when it cannot tell). An overflow faults on the guard page instead of
// corrupting memory.
size_t stack_used(size_t size, const std::function<void()>& body);

}  // namespace tamblet::testing
