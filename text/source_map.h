// Spans of source text outside the compiler: what an input SpanId stands for
// when the tokens come from the lexer rather than from the compiler.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "syntax/span.h"
#include "syntax/vec.h"

namespace tamblet {

// A byte range [lo, hi) of the source.
struct ByteRange {
  uint32_t lo = 0;
  uint32_t hi = 0;
};

// 1-based line and column; the column counts characters, not bytes.
struct LineCol {
  uint32_t line = 1;
  uint32_t col = 1;
};

// Maps the index of every input SpanId to a byte range of one source text.
struct SourceMap {
  // Starts over with a new source: drops every entry, keeps a copy of the text.
  void reset(std::string_view source);

  // A new entry; its SpanId is SpanId::input(index of the entry).
  SpanId add(uint32_t lo, uint32_t hi);
  // Moves the end of an entry (a group's range is known once it closes).
  void set_hi(SpanId span, uint32_t hi);

  // Whether span is an input span with an entry here.
  bool has(SpanId span) const;
  // The range of an entry; {0, 0} for a span without one.
  ByteRange range(SpanId span) const;
  // The source text an entry covers ("" for a span without one).
  std::string_view text(SpanId span) const;
  size_t size() const { return ranges_.size(); }
  std::string_view source() const { return source_; }

  // Line and column of a byte offset (clamped to the source's end).
  LineCol line_col(uint32_t offset) const;
  // "2:5-2:7" for an entry, "call-site", "mixed-site", "derived#3", "input#9?"
  // for an input span without an entry: for messages in tests and tools.
  std::string describe(SpanId span) const;

 private:
  std::string source_;
  Vec<ByteRange> ranges_;
  Vec<uint32_t> line_starts_{0};
};

}  // namespace tamblet
