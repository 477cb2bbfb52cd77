// The command line of tamblet-expand.
//
//   tamblet-expand FILE             FILE with every `#[tamblet]` item expanded
//   tamblet-expand --all FILE       also every other trait and trait impl
//   tamblet-expand --reprint FILE   parse FILE as a source file, print it back
//   tamblet-expand --dump-tree FILE parse FILE, write its syntax tree (examine/dump.h)
//
// The expansion modes pass their output through rustfmt when it is on PATH
// (--no-rustfmt: never); --reprint always prints the tool's own layout, which
// lexes back to exactly the tokens it read.
//
// Arguments are read first, then the file is loaded, then the mode runs on
// the loaded text; a new mode is one more enumerator and one more function.
#pragma once
#include <cstdio>
#include <string>

#include "tools/diagnostic.h"

namespace tamblet {

enum class ExpandMode {
  Annotated,  // items annotated with the attribute replaced by its output
  All,        // every trait definition and trait impl as if annotated
  Reprint,    // the file printed back through the syntax tree, unchanged
  DumpTree,   // the file's syntax tree, one node per line
};

struct ExpandOptions {
  ExpandMode mode = ExpandMode::Annotated;
  std::string path;
  ErrorFormat error_format = ErrorFormat::Human;
  bool rustfmt = true;            // format the expansion with rustfmt when on PATH
  std::string edition = "2021";  // passed to rustfmt
};

// Exit codes: 0 done, 1 the input was refused (unreadable, or a lex/parse error
// or an error of the attribute, reported in the compiler's layout or, with
// --error-format short, as "FILE:LINE:COL: error: message"), 2 a usage error.
inline constexpr int kExitOk = 0;
inline constexpr int kExitInputError = 1;
inline constexpr int kExitUsage = 2;

// Runs the tool: the output text goes to `out`, messages to `err`. Never throws.
int run_expand_tool(int argc, const char* const* argv, std::FILE* out, std::FILE* err) noexcept;

}  // namespace tamblet
