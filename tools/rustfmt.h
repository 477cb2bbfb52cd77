// Formatting the output with `rustfmt`, when it is installed.
#pragma once
#include <string>
#include <string_view>

namespace tamblet {

struct Formatted {
  enum class Outcome {
    Done,     // `text` is the formatted source
    Absent,   // no `rustfmt` on PATH
    Failed,   // it ran and refused the text or died; `note` says how
  } outcome = Outcome::Absent;
  std::string text;
  std::string note;
};

// Runs `rustfmt --edition EDITION` found through PATH as a child process (no
// shell in between), the source on its standard input, and collects its
// standard output. The text is fed and read concurrently, so neither side
// blocks on a full pipe. SIGPIPE is held off in the calling thread while it
// runs, so a child that exits early cannot kill the caller.
Formatted format_with_rustfmt(std::string_view source, std::string_view edition);

}  // namespace tamblet
