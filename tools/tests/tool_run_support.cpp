/*
 * Calls the tool's entry function within the test process, with temporary files as its output
 * streams, and reads them back afterwards.
 */
#include "tools/tests/tool_run_support.h"

#include "tools/expand_cli.h"

namespace tamblet {

std::string slurp(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

ToolRun run_tool(Vec<std::string> args, std::FILE* out_file) {
  args.insert(args.begin(), "tamblet-expand");
  Vec<const char*> argv;
  // These pointers lead into the strings of `args`, so `args` must not change from here until the
  // tool returns.
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  std::FILE* out = out_file ? out_file : std::tmpfile();
  std::FILE* err = std::tmpfile();
  ToolRun r;
  r.status = run_expand_tool(static_cast<int>(args.size()), argv.data(), out, err);
  r.out = out_file ? "" : slurp(out);
  r.err = slurp(err);
  if (!out_file) std::fclose(out);
  std::fclose(err);
  return r;
}

}  // namespace tamblet
