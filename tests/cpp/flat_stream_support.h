// Host-side token streams for tests of the bridge: what host/lib.rs would hand
// the core, made from lexed source or record by record.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "syntax/tree.h"
#include "syntax/vec.h"
#include "tamblet_abi.h"

namespace tamblet::testing {

struct FlatStream {
  Vec<tb_record> records;
  std::string text;
  uint32_t span_count = 0;

  tb_stream view() const {
    return tb_stream{records.data(), static_cast<uint32_t>(records.size()), text.data(),
                     static_cast<uint32_t>(text.size()), span_count};
  }

  // Every token of a lexed tree, with the lexer's span indices as host span
  // indices (`span_count` = the source map's size).
  static FlatStream from_tree(const Tree& tree, uint32_t span_count);

  // Record by record; each call makes new host spans and returns the record's index.
  uint32_t ident(std::string_view name, bool raw = false);
  uint32_t punct(char c, Spacing spacing = Spacing::Alone);
  uint32_t literal(std::string_view text);
  uint32_t open(Delim d);
  uint32_t close();  // closes the innermost open group

 private:
  uint32_t push(tb_record r, std::string_view text);
  uint32_t new_span() { return span_count++; }
  Vec<uint32_t> open_;
};

}  // namespace tamblet::testing
