// What the syntax layer must make of any source file (the round-trip fuzz
// target and its replay test): lexing and parsing may refuse it with an error
// but never crash; whatever lexes is written as text that lexes back to the
// same tokens, and whatever parses prints back exactly its tokens, as
// `tamblet-expand --reprint` prints it.
#pragma once
#include <string>
#include <string_view>

namespace tamblet::fuzz {

// "" when all of that holds for `text`, else what failed.
std::string check_round_trip(std::string_view text);

}  // namespace tamblet::fuzz
