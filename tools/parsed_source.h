// A source file lexed and parsed as a whole: the common first step of the
// tools, the corpus check, the benchmark and the fuzzers.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "syntax/error.h"
#include "syntax/vec.h"
#include "text/source_map.h"
#include "syntax/tree.h"

namespace tamblet {

struct ParsedSource {
  Tree tree;
  SourceMap map;
  NodeId file;                  // the File node; invalid until parsed
  uint32_t token_count = 0;     // tokens [0, token_count) are the lexed input
  SpanId end_of_input;          // the empty span at the end of the text
};

// Lexes `text` into a fresh ParsedSource, without parsing it.
Status lex_source(std::string_view text, ParsedSource& out);
// Parses the lexed tokens as a whole source file into `src.file`.
Status parse_source_file(ParsedSource& src);

// Both steps. The ParsedSource is heap-held: a Tree does not move.
struct ParseOutcome {
  std::unique_ptr<ParsedSource> source;  // always set; tree/map valid up to the failure
  Status status;
};
ParseOutcome lex_and_parse(std::string_view text);

// The printed tokens of the parsed file, as token indices.
Vec<uint32_t> print_file(ParsedSource& src);

// Where an error stands: the start of its span, or the end of the text for a
// span the map does not know (call-site).
LineCol error_position(const ParsedSource& src, const Error& e);
// "PATH:LINE:COL: message" at error_position.
std::string format_error(std::string_view path, const ParsedSource& src, const Error& e);

}  // namespace tamblet
