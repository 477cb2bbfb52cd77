// Golden tree dumps: each input in tests/parser-golden is parsed and its tree
// dumped (examine/dump.h), and the dump must equal the expected file next to
// it. The dumps show what printing back cannot: which operator binds tighter,
// which way a chain associates, where each child lands.
//
//   NAME.rs    the input; its name says what it is parsed as: `expr_…` an
//              expression, `type_…` a type, `pat_…` a pattern, `block_…` a
//              block (statements), anything else a whole source file
//   NAME.tree  the expected dump; for an input named `fail_…` (and only for
//              those) the parse must fail, and the file holds the error:
//              `error: MESSAGE at POSITION`
//
// TAMBLET_UPDATE_GOLDEN=1 writes each expected file from what the parser does
// now (the `fail_` rule is still checked); review the diff before committing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "examine/dump.h"
#include "syntax/vec.h"
#include "tests/cpp/grammar_support.h"

namespace tamblet::testing {
namespace {

namespace fs = std::filesystem;

fs::path golden_dir() { return fs::path(__FILE__).parent_path().parent_path() / "parser-golden"; }

bool updating() {
  const char* v = std::getenv("TAMBLET_UPDATE_GOLDEN");
  return v != nullptr && std::string(v) == "1";
}

Vec<std::string> golden_inputs() {
  Vec<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(golden_dir(), ec)) {
    if (e.path().extension() == ".rs") names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool starts_with(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// The production an input's name asks for.
Result<NodeId> parse_as(const std::string& name, Source& src) {
  std::string kind = starts_with(name, "fail_") ? name.substr(5) : name;
  if (starts_with(kind, "expr_")) return parse_source(src, [](Parser& p) { return p.parse_expr(); });
  if (starts_with(kind, "type_")) return parse_source(src, type_production());
  if (starts_with(kind, "pat_")) return parse_source(src, pat_production());
  if (starts_with(kind, "block_")) return parse_source(src, [](Parser& p) { return p.parse_block(); });
  return parse_source(src, [](Parser& p) { return p.parse_file(); });
}

class ParserGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(ParserGolden, DumpMatchesTheExpectedFile) {
  const std::string& name = GetParam();
  const fs::path input = golden_dir() / (name + ".rs");
  const fs::path expected_path = golden_dir() / (name + ".tree");
  const std::string text = read_file(input);
  Source src(text);
  ASSERT_TRUE(src.ok);
  Result<NodeId> r = parse_as(name, src);
  const bool should_fail = starts_with(name, "fail_");
  std::string actual;
  if (r.ok()) {
    actual = dump_tree(src.tree, *r);
    ASSERT_FALSE(should_fail) << input << " parses, but its name says it must not:\n" << actual;
  } else {
    actual = "error: " + src.describe(r.error()) + "\n";
    ASSERT_TRUE(should_fail) << input << " does not parse (name it fail_… if that is intended): " << actual;
  }
  if (updating()) {
    std::ofstream(expected_path, std::ios::binary) << actual;
    return;
  }
  ASSERT_TRUE(fs::exists(expected_path)) << expected_path
                                         << " is missing; TAMBLET_UPDATE_GOLDEN=1 writes it from:\n"
                                         << actual;
  EXPECT_EQ(actual, read_file(expected_path)) << "for " << input
                                              << " (TAMBLET_UPDATE_GOLDEN=1 rewrites the expected file)";
}

INSTANTIATE_TEST_SUITE_P(Inputs, ParserGolden, ::testing::ValuesIn(golden_inputs()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Every expected file belongs to an input, and there are inputs at all: a
// renamed or removed input must not leave a dump that nothing checks.
TEST(ParserGoldenFiles, EveryExpectedFileHasItsInput) {
  Vec<std::string> inputs = golden_inputs();
  EXPECT_FALSE(inputs.empty()) << "no inputs in " << golden_dir();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(golden_dir(), ec)) {
    const fs::path& p = e.path();
    if (p.extension() == ".rs") continue;
    EXPECT_EQ(p.extension(), ".tree") << p << ": only NAME.rs and NAME.tree belong here";
    EXPECT_TRUE(std::binary_search(inputs.begin(), inputs.end(), p.stem().string())) << p << " has no input";
  }
}

}  // namespace
}  // namespace tamblet::testing
