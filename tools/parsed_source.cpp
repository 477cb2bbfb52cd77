/*
 * Takes source text through lexing and parsing into one ParsedSource, and turns errors back into
 * positions in that text. parse_source_file relies on the token count and end span that lex_source
 * leaves behind, so lexing has to come first and succeed. Printing and error reporting then read
 * the same tree and map.
 */
#include "tools/parsed_source.h"

#include "text/lexer.h"
#include "syntax/parser.h"
#include "syntax/print.h"
#include "text/std_text.h"

namespace tamblet {

Status lex_source(std::string_view text, ParsedSource& out) {
  Status st = lex(text, out.tree, out.map);
  out.token_count = static_cast<uint32_t>(out.tree.tokens.size());
  // Errors at the end of the file (an item cut short) point here.
  uint32_t size = static_cast<uint32_t>(out.map.source().size());
  // The count and this span are filled in even when lexing failed, since the status is returned
  // only afterwards.
  out.end_of_input = out.map.add(size, size);
  return st;
}

Status parse_source_file(ParsedSource& src) {
  auto parsed = parse_whole(src.tree, 0, src.token_count, src.end_of_input,
                            [](Parser& p) { return p.parse_file(); });
  if (!parsed.ok()) return parsed.take_error();
  src.file = *parsed;
  return {};
}

ParseOutcome lex_and_parse(std::string_view text) {
  ParseOutcome o;
  o.source = std::make_unique<ParsedSource>();
  o.status = lex_source(text, *o.source);
  if (o.status.ok()) o.status = parse_source_file(*o.source);
  return o;
}

Vec<uint32_t> print_file(ParsedSource& src) {
  Vec<uint32_t> out;
  out.reserve(src.token_count);
  // A file that was not parsed prints as no tokens.
  if (src.file.valid()) print_node(src.tree, src.file, out);
  return out;
}

LineCol error_position(const ParsedSource& src, const Error& e) {
  uint32_t offset = src.map.has(e.start) ? src.map.range(e.start).lo
                                         : static_cast<uint32_t>(src.map.source().size());
  return src.map.line_col(offset);
}

std::string format_error(std::string_view path, const ParsedSource& src, const Error& e) {
  LineCol lc = error_position(src, e);
  std::string s(path);
  s += ':' + std::to_string(lc.line) + ':' + std::to_string(lc.col) + ": " + e.message;
  return s;
}

}  // namespace tamblet
