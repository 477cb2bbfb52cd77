// Round-trip checks: a parse printed back gives the tokens it was read from,
// and the source text written for them lexes back to the same tokens.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "syntax/tree.h"
#include "syntax/vec.h"

namespace tamblet {

struct Mismatch {
  bool found = false;
  uint32_t token = kNoOrigin;  // the input token where it shows, when there is one
  std::string message;
};

// `printed` must be exactly the token indices begin, begin + 1, …, end - 1: the
// same tokens, in order, none added, lost or copied (which also keeps their
// text, spacing and spans).
Mismatch check_prints_back(const Vec<uint32_t>& printed, uint32_t begin, uint32_t end);

// `text` must lex to tokens equal to `printed` in kind, delimiter, text, raw
// flag and (for punctuation) spacing.
Mismatch check_relexes(const Tree& tree, const Vec<uint32_t>& printed,
                       std::string_view text);

// Lexes `text` (when it lexes at all) and checks that the source text written
// for all of its tokens lexes back to the same tokens, parse or no parse.
Mismatch check_token_text_round_trip(std::string_view text);

// The whole check of one source file: lex, parse as a file, print back, write
// the text and lex that again.
struct FileRoundTrip {
  enum class Stage { Ok, Lex, Parse, Layout, Print, Relex };  // Layout: verify() faults the parse
  Stage stage = Stage::Ok;
  std::string where;    // "LINE:COL" of the problem in the input, when known
  std::string message;
  uint32_t tokens = 0;  // tokens lexed from the input
  bool ok() const { return stage == Stage::Ok; }
};
FileRoundTrip check_file_round_trip(std::string_view text);

std::string_view stage_name(FileRoundTrip::Stage s);

}  // namespace tamblet
