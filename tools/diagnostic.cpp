
#include "text/std_text.h"
#include "tools/diagnostic.h"

#include <cstdint>

namespace tamblet {

namespace {

// How much of a long line is shown before and after the error's start, in
// bytes: enough context to read, and a bounded message for a minified or
// binary file whose "line" is megabytes long.
constexpr uint32_t kContextBefore = 60;
constexpr uint32_t kContextAfter = 100;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kEllipsis = "...";

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// One character of the shown line: its length in bytes and what is shown.
struct Shown {
  uint32_t bytes;
  std::string_view text;  // a view of the source, or a replacement
  uint32_t width;         // in columns
};

// Decodes the character at s[i]; invalid UTF-8 is one byte shown as U+FFFD.
Shown shown_char(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == '\t') return {1, "    ", 4};
  if (c < 0x20 || c == 0x7F) return {1, kReplacement, 1};
  if (c < 0x80) return {1, s.substr(i, 1), 1};
  uint32_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  if (len == 0 || c > 0xF4 || i + len > s.size()) return {1, kReplacement, 1};
  uint32_t cp = c & (0x7F >> len);
  for (uint32_t k = 1; k < len; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if (!is_continuation(d)) return {1, kReplacement, 1};
    cp = (cp << 6) | (d & 0x3F);
  }
  bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
  if (overlong || surrogate || cp > 0x10FFFF) return {1, kReplacement, 1};
  // C1 controls and the marks that reorder text on a terminal.
  bool hidden = (cp >= 0x80 && cp <= 0x9F) || cp == 0x200E || cp == 0x200F ||
                (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
  if (hidden) return {len, kReplacement, 1};
  return {len, s.substr(i, len), 1};
}

// Moves a byte offset forward to the start of a character.
uint32_t to_char_start(std::string_view s, uint32_t i, uint32_t limit) {
  for (int k = 0; k < 3 && i < limit && is_continuation(static_cast<unsigned char>(s[i])); ++k) ++i;
  return i;
}

}  // namespace

std::string render_error(std::string_view path, const ParsedSource& src, const Error& e,
                         ErrorFormat format) {
  const SourceMap& map = src.map;
  std::string_view text = map.source();
  const uint32_t size = static_cast<uint32_t>(text.size());
  uint32_t lo = map.has(e.start) ? map.range(e.start).lo : size;
  uint32_t hi = map.has(e.end) ? map.range(e.end).hi : map.has(e.start) ? map.range(e.start).hi : lo;
  if (lo > size) lo = size;
  if (hi < lo) hi = lo;
  LineCol lc = map.line_col(lo);
  std::string where = std::string(path) + ':' + std::to_string(lc.line) + ':' + std::to_string(lc.col);
  if (format == ErrorFormat::Short) return where + ": error: " + e.message;

  uint32_t line_start = lo;
  while (line_start > 0 && text[line_start - 1] != '\n') --line_start;
  uint32_t line_end = lo;
  while (line_end < size && text[line_end] != '\n') ++line_end;
  if (line_end > line_start && text[line_end - 1] == '\r') --line_end;
  if (lo > line_end) lo = line_end;  // an error on the `\r` of a CRLF
  uint32_t caret_end = hi < line_end ? hi : line_end;

  // The window of the line that is shown.
  uint32_t from = lo - line_start > kContextBefore ? to_char_start(text, lo - kContextBefore, lo)
                                                   : line_start;
  uint32_t to = line_end - lo > kContextAfter ? to_char_start(text, lo + kContextAfter, line_end)
                                              : line_end;
  if (caret_end > to) caret_end = to;

  std::string shown;
  uint32_t caret_col = 0;
  uint32_t caret_width = 0;
  uint32_t col = 0;
  if (from > line_start) {
    shown += kEllipsis;
    col += static_cast<uint32_t>(kEllipsis.size());
  }
  for (size_t i = from; i < to;) {
    Shown ch = shown_char(text.substr(0, to), i);
    if (i == lo) caret_col = col;
    if (i >= lo && i < caret_end) caret_width += ch.width;
    shown += ch.text;
    col += ch.width;
    i += ch.bytes;
  }
  if (lo >= to) caret_col = col;
  if (to < line_end) shown += kEllipsis;
  if (caret_width == 0) caret_width = 1;

  std::string gutter(std::to_string(lc.line).size(), ' ');
  std::string out = "error: " + to_std(e.message) + "\n";
  out += gutter + "--> " + where + "\n";
  out += gutter + " |\n";
  out += std::to_string(lc.line) + " | " + shown + "\n";
  out += gutter + " | " + std::string(caret_col, ' ') + std::string(caret_width, '^');
  return out;
}

}  // namespace tamblet
