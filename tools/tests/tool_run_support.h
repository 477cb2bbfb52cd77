// Runs tamblet-expand in-process for the tools' tests and captures what it prints.
#pragma once
#include <cstdio>
#include <string>

#include "syntax/vec.h"


namespace tamblet {

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// `args` without the program name. With `out_file`, standard output goes there
// and ToolRun::out stays empty.
ToolRun run_tool(Vec<std::string> args, std::FILE* out_file = nullptr);

// Everything written to `f` so far.
std::string slurp(std::FILE* f);

}  // namespace tamblet
