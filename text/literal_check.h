// Checks the body of a quoted literal the way the compiler's lexer does, so that
// a literal the compiler would refuse is refused here too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamblet {

enum class LiteralMode : uint8_t { Char, Byte, Str, ByteStr, CStr, RawStr, RawByteStr, RawCStr };

// What is wrong with a literal body, at bytes [lo, hi) of the body.
struct LiteralProblem {
  size_t lo = 0;
  size_t hi = 0;
  std::string message;
};

// `body` is the text between the quotes (a CR before a LF is line-end noise and
// must already be gone). Returns the first problem, or nothing.
std::optional<LiteralProblem> check_literal_body(std::string_view body, LiteralMode mode);

}  // namespace tamblet
