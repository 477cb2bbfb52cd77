// Error messages of the command-line tools, in the compiler's layout:
//
//   error: expected `;`
//    --> src/lib.rs:3:9
//     |
//   3 | fn f(a b) {}
//     |        ^
//
// or, for tools and editors that read one line per error, in its short form
// `src/lib.rs:3:9: error: expected `;``.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/parsed_source.h"

namespace tamblet {

enum class ErrorFormat : uint8_t { Human, Short };

// The message for `e`, which stands in `src` (read from `path`), without a
// final newline. The source line is shown with characters that would upset a
// terminal (control characters, invalid UTF-8, bidirectional overrides)
// replaced by U+FFFD and tabs expanded; a very long line is cut to a window
// around the error.
std::string render_error(std::string_view path, const ParsedSource& src, const Error& e,
                         ErrorFormat format);

}  // namespace tamblet
