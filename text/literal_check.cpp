/*
 * Walks a literal's body once from left to right and reports the first thing its LiteralMode does
 * not allow, as a byte range and a message. check_literal_body builds a Checker for the call, and
 * run() picks one of three walks: a lone character, a quoted string with escapes, or a raw string
 * without them. The walks share the cursor i_, which next() moves one character at a time, and an
 * empty optional means no problem so far. Most ranges run from a saved start to the cursor, so the
 * order of reading decides what a message points at.
 */
#include "text/literal_check.h"

#include <cstdint>

#include "text/unicode.h"

namespace tamblet {
namespace {

bool is_byte_mode(LiteralMode m) {
  return m == LiteralMode::Byte || m == LiteralMode::ByteStr || m == LiteralMode::RawByteStr;
}

int hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// A character as the compiler shows it inside backticks in a message.
std::string shown(char32_t c) {
  std::string out;
  switch (c) {
    case '\t': return "\\t";
    case '\r': return "\\r";
    case '\n': return "\\n";
    case '\\': return "\\\\";
    case '\'': return "\\'";
    case '"': return "\\\"";
    default: break;
  }
  if (c >= 0x20 && c < 0x7F) {
    out += static_cast<char>(c);
    return out;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string digits;
  for (char32_t v = c; v != 0 || digits.empty(); v >>= 4) digits.insert(digits.begin(), kHex[v & 0xF]);
  return "\\u{" + digits + "}";
}

// Good for one run() only, since i_ is not rewound. s_ is a view, so the body must outlive the
// Checker.
class Checker {
 public:
  Checker(std::string_view body, LiteralMode mode) : s_(body), mode_(mode) {}

  std::optional<LiteralProblem> run() {
    switch (mode_) {
      case LiteralMode::Char:
      case LiteralMode::Byte:
        return single();
      case LiteralMode::Str:
      case LiteralMode::ByteStr:
      case LiteralMode::CStr:
        return quoted();
      case LiteralMode::RawStr:
      case LiteralMode::RawByteStr:
      case LiteralMode::RawCStr:
        return raw();
    }
    return std::nullopt;
  }

 private:
  bool at_end() const { return i_ >= s_.size(); }
  // Callers test at_end() first: past the end decode_utf8 returns 0 with a length of 1, which
  // would look like a NUL in the body.
  char32_t next() {
    size_t len = 1;
    char32_t c = decode_utf8(s_, i_, len);
    i_ += len;
    return c;
  }
  // The range ends at the cursor, so call this right after reading the offending text. With
  // nothing read, as for an empty body, it is the empty range [lo, lo).
  std::optional<LiteralProblem> fail(size_t lo, std::string message) {
    return LiteralProblem{lo, i_ > lo ? i_ : lo, std::move(message)};
  }
  const char* what() const {
    return mode_ == LiteralMode::Byte ? "byte" : "character";
  }

  // A character standing for itself: ASCII only in byte literals.
  std::optional<LiteralProblem> plain(size_t lo, char32_t c) {
    if (c >= 0x80 && is_byte_mode(mode_)) {
      const char* kind = mode_ == LiteralMode::Byte      ? "byte literal"
                         : mode_ == LiteralMode::ByteStr ? "byte string literal"
                                                         : "raw byte string literal";
      return fail(lo, std::string("non-ASCII character in ") + kind);
    }
    if (c == 0 && (mode_ == LiteralMode::CStr || mode_ == LiteralMode::RawCStr)) {
      return fail(lo, "null characters in C string literals are not supported");
    }
    return std::nullopt;
  }

  // After a backslash at `lo`.
  std::optional<LiteralProblem> escape(size_t lo) {
    if (at_end()) return fail(lo, "invalid trailing slash in literal");
    char32_t c = next();
    uint32_t value = 0;
    switch (c) {
      case '"': case 'n': case 'r': case 't': case '\\': case '\'':
        return std::nullopt;
      case '0':
        value = 0;
        break;
      case 'x': {
        int digits[2];
        for (int& d : digits) {
          if (at_end()) return fail(lo, "numeric character escape is too short");
          size_t at = i_;
          char32_t h = next();
          d = hex_value(h);
          if (d < 0) {
            return LiteralProblem{at, i_, "invalid character in numeric character escape: `" + shown(h) + "`"};
          }
        }
        value = static_cast<uint32_t>(digits[0] * 16 + digits[1]);
        // `\x7F` passes in each mode that has escapes; `\x80` (8 * 16 + 0 = 128) passes only where
        // the literal holds bytes rather than characters.
        bool high_ok = is_byte_mode(mode_) || mode_ == LiteralMode::CStr;
        if (value >= 0x80 && !high_ok) return fail(lo, "out of range hex escape");
        break;
      }
      case 'u': {
        auto problem = unicode_escape(lo, value);
        if (problem) return problem;
        break;
      }
      default: {
        const char* kind = is_byte_mode(mode_) ? "byte" : "character";
        return fail(lo, std::string("unknown ") + kind + " escape: `" + shown(c) + "`");
      }
    }
    if (value == 0 && mode_ == LiteralMode::CStr) {
      return fail(lo, "null characters in C string literals are not supported");
    }
    return std::nullopt;
  }

  // After `\u` at `lo`: `{` hex digits (underscores allowed after the first) `}`.
  std::optional<LiteralProblem> unicode_escape(size_t lo, uint32_t& value) {
    if (at_end() || s_[i_] != '{') return fail(lo, "incorrect unicode escape sequence");
    ++i_;
    if (at_end()) return fail(lo, "unterminated unicode escape");
    size_t at = i_;
    char32_t first = next();
    if (first == '_') return LiteralProblem{at, i_, "invalid start of unicode escape: `_`"};
    if (first == '}') return fail(lo, "empty unicode escape");
    if (hex_value(first) < 0) {
      return LiteralProblem{at, i_, "invalid character in unicode escape: `" + shown(first) + "`"};
    }
    value = static_cast<uint32_t>(hex_value(first));
    int n_digits = 1;
    while (true) {
      if (at_end()) return fail(lo, "unterminated unicode escape");
      at = i_;
      char32_t c = next();
      if (c == '_') continue;
      if (c == '}') break;
      int d = hex_value(c);
      if (d < 0) {
        return LiteralProblem{at, i_, "invalid character in unicode escape: `" + shown(c) + "`"};
      }
      if (++n_digits <= 6) value = value * 16 + static_cast<uint32_t>(d);
    }
    // The count is tested first because value is incomplete after more than six digits. Byte modes
    // refuse even a well-formed escape, but a malformed one has already got its own message above.
    if (n_digits > 6) return fail(lo, "overlong unicode escape");
    if (is_byte_mode(mode_)) return fail(lo, "unicode escape in byte string");
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      return fail(lo, "invalid unicode character escape");
    }
    return std::nullopt;
  }

  std::optional<LiteralProblem> single() {
    if (at_end()) return fail(0, std::string("empty ") + what() + " literal");
    size_t lo = i_;
    char32_t c = next();
    std::optional<LiteralProblem> problem;
    if (c == '\\') {
      problem = escape(lo);
    } else if (c == '\n' || c == '\t' || c == '\'') {
      problem = fail(lo, std::string(what()) + " constant must be escaped: `" + shown(c) + "`");
    } else if (c == '\r') {
      problem = fail(lo, std::string(what()) + " constant must be escaped: `\\r`");
    } else {
      problem = plain(lo, c);
    }
    if (problem) return problem;
    if (!at_end()) {
      // Moves the cursor to the end so that fail(0) covers the whole body: `ab` gives [0, 2).
      i_ = s_.size();
      return fail(0, mode_ == LiteralMode::Byte ? "byte literal may only contain one byte"
                                                : "character literal may only contain one codepoint");
    }
    return std::nullopt;
  }

  std::optional<LiteralProblem> quoted() {
    while (!at_end()) {
      size_t lo = i_;
      char32_t c = next();
      if (c == '\\') {
        // Peeks before calling escape(), which would refuse the newline as an unknown escape.
        // single() has no such case, so a backslash before a newline is an error there.
        if (!at_end() && s_[i_] == '\n') {
          // A line continuation: the newline and the whitespace after it vanish.
          while (!at_end() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
          continue;
        }
        if (auto p = escape(lo)) return p;
      } else if (c == '\r') {
        return fail(lo, "bare CR not allowed in string, use `\\r` instead");
      } else if (auto p = plain(lo, c)) {
        return p;
      }
    }
    return std::nullopt;
  }

  std::optional<LiteralProblem> raw() {
    while (!at_end()) {
      size_t lo = i_;
      char32_t c = next();
      // A backslash is not special here: it goes through plain() like other ASCII characters.
      if (c == '\r') return fail(lo, "bare CR not allowed in raw string");
      if (auto p = plain(lo, c)) return p;
    }
    return std::nullopt;
  }

  std::string_view s_;
  LiteralMode mode_;
  size_t i_ = 0;
};

}  // namespace

std::optional<LiteralProblem> check_literal_body(std::string_view body, LiteralMode mode) {
  return Checker(body, mode).run();
}

}  // namespace tamblet
