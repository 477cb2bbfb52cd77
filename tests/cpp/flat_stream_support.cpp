/*
 * Fills one record list and one text buffer, either by copying a lexed tree or token by token. All
 * paths end in push(), which sets the record's text offset and length itself, so callers leave
 * those fields alone. Groups need open() before close(), paired through a stack of record indices.
 */
#include "tests/cpp/flat_stream_support.h"

#include "text/std_text.h"

namespace tamblet::testing {

FlatStream FlatStream::from_tree(const Tree& tree, uint32_t span_count) {
  FlatStream s;
  s.span_count = span_count;
  for (uint32_t i = 0; i < tree.tokens.size(); ++i) {
    const Token& t = tree.tok(i);
    tb_record r{};
    r.kind = static_cast<uint8_t>(t.kind);
    r.delim = static_cast<uint8_t>(t.delim);
    r.spacing = static_cast<uint8_t>(t.spacing);
    r.raw = t.raw ? 1 : 0;
    r.span = t.span.raw;
    r.aux = t.delim_span.raw;
    // Token indices work unchanged as record indices, because the loop pushes exactly one record
    // per token into an empty stream.
    r.match = t.match;
    s.push(r, std_view(tree.text_of(i)));
  }
  return s;
}

uint32_t FlatStream::push(tb_record r, std::string_view t) {
  r.text_off = static_cast<uint32_t>(text.size());
  r.text_len = static_cast<uint32_t>(t.size());
  text.append(t);
  records.push_back(r);
  return static_cast<uint32_t>(records.size() - 1);
}

uint32_t FlatStream::ident(std::string_view name, bool raw) {
  tb_record r{};
  r.kind = TB_IDENT;
  r.raw = raw ? 1 : 0;
  r.span = new_span();
  return push(r, name);
}

uint32_t FlatStream::punct(char c, Spacing spacing) {
  tb_record r{};
  r.kind = TB_PUNCT;
  r.spacing = static_cast<uint8_t>(spacing);
  r.span = new_span();
  return push(r, std::string_view(&c, 1));
}

uint32_t FlatStream::literal(std::string_view t) {
  tb_record r{};
  r.kind = TB_LITERAL;
  r.span = new_span();
  return push(r, t);
}

uint32_t FlatStream::open(Delim d) {
  tb_record r{};
  r.kind = TB_OPEN;
  r.delim = static_cast<uint8_t>(d);
  r.span = new_span();
  r.aux = new_span();
  uint32_t i = push(r, "");
  open_.push_back(i);
  return i;
}

uint32_t FlatStream::close() {
  uint32_t o = open_.back();
  open_.pop_back();
  tb_record r{};
  r.kind = TB_CLOSE;
  r.delim = records[o].delim;
  r.span = records[o].span;
  r.aux = new_span();
  r.match = o;
  uint32_t i = push(r, "");
  // The opening record's `match` stays 0 until its partner's index is known. For `(`, `x`, `)` in
  // an empty stream, record 0 gets match 2 and record 2 gets match 0.
  records[o].match = i;
  return i;
}

}  // namespace tamblet::testing
