/*
 * Checks that a file is read byte for byte up to a size limit, and that a refusal carries a reason
 * in words. The fixture gives each process its own directory, removed after every test; device
 * nodes serve as inputs without a size.
 */
#include "tools/source_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace tamblet {
namespace {

namespace fs = std::filesystem;

class SourceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tamblet_source_file_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& bytes) {
    std::string p = (dir_ / name).string();
    // The temporary stream is closed at the end of this statement, so the bytes are on file before
    // the path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  fs::path dir_;
};

TEST_F(SourceFileTest, ReadsBytesUnchanged) {
  // The length is given because a NUL would cut the string short. The 14 bytes include the
  // literal's closing NUL.
  std::string bytes("fn f() {}\0\xff\r\n", 14);
  SourceRead r = read_source_file(write("a.rs", bytes));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.text, bytes);
}

TEST_F(SourceFileTest, EmptyFileAndCharacterDevice) {
  SourceRead r = read_source_file(write("empty.rs", ""));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.text, "");
  r = read_source_file("/dev/null");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.text, "");
}

TEST_F(SourceFileTest, RefusesWithAReason) {
  SourceRead r = read_source_file(dir_.string());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "is a directory");
  r = read_source_file((dir_ / "missing.rs").string());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "No such file or directory");
  // One byte over the limit.
  r = read_source_file(write("big.rs", std::string((size_t{2} << 20) + 1, 'x')), size_t{2} << 20);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "is larger than 2 MiB");
  EXPECT_TRUE(r.text.empty());
}

TEST_F(SourceFileTest, LimitAppliesToStreamsToo) {
  // A stream has no size up front: the limit is checked while reading.
  SourceRead r = read_source_file("/dev/zero", size_t{1} << 20);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "is larger than 1 MiB");
}

}  // namespace
}  // namespace tamblet
