// Unicode character classes and UTF-8 decoding, for lexing Rust source text.
#pragma once
#include <cstddef>
#include <string_view>

namespace tamblet {

// Identifier characters: `_` or XID_Start first, XID_Continue after.
bool is_xid_start(char32_t c);
bool is_xid_continue(char32_t c);
bool is_ident_start(char32_t c);
// Pattern_White_Space: what separates tokens.
bool is_rust_whitespace(char32_t c);
// Combining characters, and characters that print as themselves (not separators
// other than the space, controls, format, private-use or unassigned).
bool is_grapheme_extend(char32_t c);
bool is_printable(char32_t c);

// Byte offset of the first ill-formed UTF-8 sequence in s (overlong forms,
// surrogates and values past U+10FFFF included), or npos when s is well formed.
size_t find_invalid_utf8(std::string_view s);
// The code point starting at s[i] of well-formed s; `len` receives its byte count.
char32_t decode_utf8(std::string_view s, size_t i, size_t& len);

}  // namespace tamblet
