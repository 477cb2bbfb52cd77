// Every saved fuzz input, replayed without libFuzzer: the seeds of each target
// (fuzz/seeds/TARGET/) and every input that once broke a property
// (fuzz/regressions/TARGET/), so that each fix stays tested by the unit tests
// of every build, the sanitizer build included.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "fuzz/attribute_property.h"
#include "fuzz/big_stack.h"
#include "fuzz/round_trip_property.h"
#include "syntax/vec.h"
#include "tools/source_file.h"

namespace tamblet::fuzz {
namespace {

const std::filesystem::path kFuzzDir = TAMBLET_FUZZ_DIR;

// The inputs saved for a target, in a stable order (a README is not one).
Vec<std::filesystem::path> saved_inputs(const std::string& kind, const std::string& target) {
  Vec<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(kFuzzDir / kind / target, ec)) {
    if (e.is_regular_file() && e.path().filename() != "README.md") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string read(const std::filesystem::path& p) {
  SourceRead r = read_source_file(p.string());
  EXPECT_TRUE(r.ok) << p << ": " << r.error;
  return r.text;
}

AttributeReport attribute_on(const std::string& text) {
  AttributeReport report;
  run_with_stack(kCheckStackBytes, [&] { report = check_attribute(text); });
  return report;
}

TEST(FuzzReplay, AttributeTargetsHoldOnEverySavedInput) {
  for (const char* target : {"handler", "items"}) {
    for (const char* kind : {"seeds", "regressions"}) {
      for (const auto& file : saved_inputs(kind, target)) {
        EXPECT_EQ(attribute_on(read(file)).problem, "") << file;
      }
    }
  }
}

TEST(FuzzReplay, RoundTripHoldsOnEverySavedInput) {
  for (const char* kind : {"seeds", "regressions"}) {
    for (const auto& file : saved_inputs(kind, "round_trip")) {
      std::string text = read(file), why;
      run_with_stack(kCheckStackBytes, [&] { why = check_round_trip(text); });
      EXPECT_EQ(why, "") << file;
    }
  }
}

// The structure-aware target starts from items the attribute expands: a seed
// that came back as an error would only test the error path.
TEST(FuzzReplay, ItemSeedsAreExpandedWithBothArgumentForms) {
  Vec<std::filesystem::path> seeds = saved_inputs("seeds", "items");
  ASSERT_GE(seeds.size(), 10u);
  for (const auto& file : seeds) {
    EXPECT_EQ(attribute_on(read(file)).expansions, 2) << file;
  }
}

}  // namespace
}  // namespace tamblet::fuzz
