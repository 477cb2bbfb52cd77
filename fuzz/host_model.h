// The host's half of the bridge (host/lib.rs), redone in C++ for the fuzzers
// and their replay test: lexed tokens go in through the builder functions of
// the C ABI, exactly as the host sends the compiler's tokens, and the output
// records are read by the bridge's own reader (bridge/output_reader.h), which
// makes every check the host makes, then rebuilt with the host's checks of
// each new token. An output that the host would refuse is reported as a problem: the
// user would see "internal error: …" instead of the expansion.
#pragma once
#include <cstdint>
#include <string>

#include "syntax/tree.h"
#include "syntax/vec.h"

namespace tamblet::fuzz {

struct HostOutcome {
  bool delivered = false;  // the entry point returned an output and the host could rebuild it
  std::string problem;     // why not, when !delivered
  // The rebuilt output as tokens of the output tree, in order.
  Vec<uint32_t> tokens;
};

// One invocation of the attribute on `args` and `item` (all tokens of each
// tree) through the C entry point. The output's tokens are appended to `out`;
// a reused input token tree is copied from `item`.
HostOutcome invoke_through_host(const Tree& args, const Tree& item, Tree& out);

}  // namespace tamblet::fuzz
