/*
 * Classifies code points and reads UTF-8. Most classifiers settle the low code points by
 * comparison and search a range table for the rest, while whitespace is a fixed list.
 * find_invalid_utf8() does the strict checking; decode_utf8() does none and expects i to be at the
 * first byte of a character.
 */
#include "text/unicode.h"

#include <cstdint>

namespace tamblet {
namespace {

struct CodePointRange {
  char32_t lo;
  char32_t hi;
};

#include "text/unicode_tables.inc"

// Binary search over the half-open index range [lo, hi). The table must be sorted with no
// overlaps, and both ends of a CodePointRange belong to it.
template <size_t N>
bool in_table(const CodePointRange (&table)[N], char32_t c) {
  size_t lo = 0, hi = N;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (c < table[mid].lo) {
      hi = mid;
    } else if (c > table[mid].hi) {
      lo = mid + 1;
    } else {
      return true;
    }
  }
  return false;
}

}  // namespace

bool is_xid_start(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return in_table(kXidStart, c);
}

bool is_xid_continue(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  return in_table(kXidContinue, c);
}

// `_` can begin a Rust identifier but is not XID_Start, so it is added here.
bool is_ident_start(char32_t c) { return c == '_' || is_xid_start(c); }

bool is_rust_whitespace(char32_t c) {
  switch (c) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0x200E: case 0x200F: case 0x2028: case 0x2029:
      return true;
    default:
      return false;
  }
}

bool is_grapheme_extend(char32_t c) { return c >= 0x300 && in_table(kGraphemeExtend, c); }

bool is_printable(char32_t c) {
  if (c < 0x80) return c >= 0x20 && c < 0x7F;
  return !in_table(kNotPrintable, c);
}

size_t find_invalid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    char32_t min;
    char32_t cp;
    if ((b & 0xE0) == 0xC0) {
      len = 2, min = 0x80, cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, min = 0x800, cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, min = 0x10000, cp = b & 0x07;
    } else {
      return i;
    }
    // Tested before the continuation bytes are read, which keeps the loop inside s. A sequence cut
    // off by the end is reported at its lead byte.
    if (n - i < len) return i;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, below the 0x80 where two-byte sequences
    // begin.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += len;
  }
  return std::string_view::npos;
}

char32_t decode_utf8(std::string_view s, size_t i, size_t& len) {
  // Bytes past the end read as 0, but len still comes from the lead byte alone and can exceed what
  // is left.
  auto byte = [&](size_t k) -> char32_t {
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0;
  };
  char32_t b = byte(0);
  if (b < 0x80) {
    len = 1;
    return b;
  }
  if ((b & 0xE0) == 0xC0) {
    len = 2;
    return ((b & 0x1F) << 6) | (byte(1) & 0x3F);
  }
  if ((b & 0xF0) == 0xE0) {
    len = 3;
    return ((b & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
  }
  len = 4;
  return ((b & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
}

}  // namespace tamblet
