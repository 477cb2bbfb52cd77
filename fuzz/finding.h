// How a fuzz target reports a broken property.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tamblet::fuzz {

// Prints what went wrong (cut short: it may quote a whole expansion) and
// aborts, which libFuzzer reports as a crash and saves the input for.
[[noreturn]] inline void report_finding(const std::string& what) {
  constexpr size_t kShown = 4000;
  std::fprintf(stderr, "fuzz finding: %s%s\n", what.substr(0, kShown).c_str(),
               what.size() > kShown ? " …" : "");
  std::abort();
}

}  // namespace tamblet::fuzz
