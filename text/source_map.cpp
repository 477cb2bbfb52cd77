/*
 * Keeps a copy of the source, a list of byte ranges indexed by input SpanId, and the offset where
 * each line starts. reset() rebuilds the line starts and empties the ranges, so SpanIds handed out
 * before it lose their entries. Lookups for a span without an entry give an empty result instead
 * of failing.
 */
#include "text/source_map.h"

#include <algorithm>

namespace tamblet {

void SourceMap::reset(std::string_view source) {
  source_.assign(source);
  ranges_.clear();
  line_starts_.assign(1, 0);
  for (size_t i = 0; i < source_.size(); ++i) {
    if (source_[i] == '\n') line_starts_.push_back(static_cast<uint32_t>(i + 1));
  }
}

SpanId SourceMap::add(uint32_t lo, uint32_t hi) {
  ranges_.push_back(ByteRange{lo, hi});
  return SpanId::input(static_cast<uint32_t>(ranges_.size() - 1));
}

void SourceMap::set_hi(SpanId span, uint32_t hi) {
  if (has(span)) ranges_[span.index()].hi = hi;
}

bool SourceMap::has(SpanId span) const {
  return span.is_input() && span.index() < ranges_.size();
}

ByteRange SourceMap::range(SpanId span) const {
  return has(span) ? ranges_[span.index()] : ByteRange{};
}

std::string_view SourceMap::text(SpanId span) const {
  if (!has(span)) return {};
  ByteRange r = ranges_[span.index()];
  // add() and set_hi() store offsets unchecked, so the range is tested before slicing.
  if (r.lo > r.hi || r.hi > source_.size()) return {};
  return std::string_view(source_).substr(r.lo, r.hi - r.lo);
}

LineCol SourceMap::line_col(uint32_t offset) const {
  offset = std::min<uint32_t>(offset, static_cast<uint32_t>(source_.size()));
  // Finds the first line that starts after offset; its index is the 1-based number of the line
  // before it. For `a\nb` the starts are 0 and 2, so offset 1 is 1:2 and offset 2 is 2:1.
  auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  uint32_t line = static_cast<uint32_t>(it - line_starts_.begin());
  uint32_t col = 1;
  for (uint32_t i = line_starts_[line - 1]; i < offset; ++i) {
    // Count lead bytes only: a character is one column whatever its width.
    if ((static_cast<unsigned char>(source_[i]) & 0xC0) != 0x80) ++col;
  }
  return LineCol{line, col};
}

std::string SourceMap::describe(SpanId span) const {
  if (span.is_call_site()) return "call-site";
  if (span.is_mixed_site()) return "mixed-site";
  if (span.is_derived()) return "derived#" + std::to_string(span.index());
  if (!has(span)) return "input#" + std::to_string(span.index()) + "?";
  ByteRange r = ranges_[span.index()];
  LineCol a = line_col(r.lo);
  LineCol b = line_col(r.hi);
  return std::to_string(a.line) + ":" + std::to_string(a.col) + "-" + std::to_string(b.line) +
         ":" + std::to_string(b.col);
}

}  // namespace tamblet
