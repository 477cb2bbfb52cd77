#include "tools/rustfmt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>

#include "syntax/vec.h"
#include "tests/cpp/test_support.h"
#include "text/lexer.h"
#include "tools/tests/tool_run_support.h"
#include "tools/expand_cli.h"

namespace tamblet {
namespace {

namespace fs = std::filesystem;

// The tokens of `text`, spacing and commas aside: what formatting must not
// change (it adds trailing commas).
Vec<std::string> tokens_but_commas(std::string_view text) {
  Vec<std::string> out = testing::token_texts(text);
  out.erase(std::remove(out.begin(), out.end(), std::string(",")), out.end());
  return out;
}

constexpr const char* kSource =
    "#[tamblet]\n"
    "pub trait Store { async fn get(&self, key: &str) -> Option<String>; }\n"
    "#[tamblet]\n"
    "impl Store for Memory { async fn get(&self, key: &str) -> Option<String> { "
    "self.map.get(key).cloned() } }\n";

// Runs the tool with PATH pointing at a directory of stand-ins for rustfmt.
class Rustfmt : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tamblet_rustfmt_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "bin");
    // The child runs in the current directory, which an earlier test may
    // have removed.
    fs::current_path(fs::temp_directory_path());
    const char* path = std::getenv("PATH");
    had_path_ = path != nullptr;
    if (path) old_path_ = path;
    source_ = (dir_ / "s.rs").string();
    std::ofstream(source_) << kSource;
  }
  void TearDown() override {
    if (had_path_) {
      ::setenv("PATH", old_path_.c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
    fs::remove_all(dir_);
  }
  // A stand-in `rustfmt`: a shell script with the given body.
  void fake_rustfmt(const std::string& body) {
    std::string p = (dir_ / "bin" / "rustfmt").string();
    std::ofstream(p) << "#!/bin/sh\nPATH=/usr/bin:/bin\n" << body << "\n";
    ::chmod(p.c_str(), 0755);
  }
  void use_fake_path() { ::setenv("PATH", (dir_ / "bin").c_str(), 1); }
  std::string own_layout() {
    ToolRun r = run_tool({"--no-rustfmt", source_});
    EXPECT_EQ(r.status, kExitOk) << r.err;
    return r.out;
  }

  fs::path dir_;
  std::string source_;
  std::string old_path_;
  bool had_path_ = false;
};

TEST_F(Rustfmt, WithoutRustfmtOnPathTheOwnLayoutIsPrintedSilently) {
  std::string own = own_layout();
  use_fake_path();  // an empty directory
  ToolRun r = run_tool({source_});
  EXPECT_EQ(r.status, kExitOk);
  EXPECT_EQ(r.out, own);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(own.find("fn get<'life0, 'life1, 'tamblet>(&'life0 self, key: &'life1 str)"),
            std::string::npos)
      << own;
}

TEST_F(Rustfmt, TheFormatterGetsTheTextOnStdinAndTheEditionAsArguments) {
  fake_rustfmt("printf '// formatted with %s %s\\n' \"$1\" \"$2\"; cat");
  std::string own = own_layout();
  use_fake_path();
  ToolRun r = run_tool({source_});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.out, "// formatted with --edition 2021\n" + own);
  EXPECT_EQ(r.err, "");
  r = run_tool({"--edition", "2024", source_});
  EXPECT_EQ(r.out, "// formatted with --edition 2024\n" + own);
  // --no-rustfmt and --reprint never run it.
  EXPECT_EQ(run_tool({"--no-rustfmt", source_}).out, own);
  EXPECT_EQ(run_tool({"--reprint", source_}).out.find("// formatted"), std::string::npos);
}

TEST_F(Rustfmt, AFailingFormatterFallsBackToTheOwnLayoutWithANote) {
  std::string own = own_layout();
  struct Case {
    const char* script;
    const char* note;
  } cases[] = {
      {"cat >/dev/null; echo 'error: expected item' >&2; echo 'more' >&2; exit 3",
       "tamblet-expand: note: rustfmt exited with status 3: error: expected item; printed in the "
       "tool's own layout\n"},
      {"kill -9 $$", "tamblet-expand: note: rustfmt was killed by signal 9; printed in the tool's own layout\n"},
      // reads everything, prints nothing
      {"cat >/dev/null; exit 0",
       "tamblet-expand: note: rustfmt printed nothing; printed in the tool's own layout\n"},
  };
  use_fake_path();
  for (const Case& c : cases) {
    fake_rustfmt(c.script);
    ToolRun r = run_tool({source_});
    EXPECT_EQ(r.status, kExitOk) << c.script;
    EXPECT_EQ(r.out, own) << c.script;
    EXPECT_EQ(r.err, c.note) << c.script;
  }
}

TEST_F(Rustfmt, LargeTextPassesBothWaysWithoutBlocking) {
  // Far more than a pipe holds, in both directions at once.
  fake_rustfmt("cat");
  use_fake_path();
  std::string big(8 << 20, 'x');
  for (size_t i = 79; i < big.size(); i += 80) big[i] = '\n';
  Formatted f = format_with_rustfmt(big, "2021");
  ASSERT_EQ(f.outcome, Formatted::Outcome::Done) << f.note;
  EXPECT_TRUE(f.text == big);
}

TEST_F(Rustfmt, TheExitOfAnEarlyQuitterDoesNotKillTheCaller) {
  // A large text to a child that never reads it: SIGPIPE must not end the
  // test process, and no SIGPIPE may be left pending afterwards.
  fake_rustfmt("exit 0");
  use_fake_path();
  Formatted f = format_with_rustfmt(std::string(4 << 20, 'x'), "2021");
  EXPECT_EQ(f.outcome, Formatted::Outcome::Failed);
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST_F(Rustfmt, RealRustfmtKeepsTheTokensAndFormats) {
  if (std::system("rustfmt --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no rustfmt on PATH";
  std::string own = own_layout();
  ToolRun r = run_tool({source_});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out, own);
  EXPECT_EQ(tokens_but_commas(r.out), tokens_but_commas(own));
  // Its layout: the where clause on its own lines, the body's statements
  // one per line.
  EXPECT_NE(r.out.find("\n    where\n        'life0: 'tamblet,\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n            let __self = self;\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tamblet
