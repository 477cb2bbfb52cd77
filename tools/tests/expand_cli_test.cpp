/*
 * Runs the command-line tool through run_tool on small Rust inputs and checks its exit status,
 * stdout and stderr. The fixture gives each test a fresh scratch directory; a test writes its
 * input there, passes the path as an argument and compares what comes back. Failing runs are
 * checked for an empty stdout as well as for the message in most tests, so that a caller never
 * mistakes partial text for a result. The expected strings fix the user-visible formats, so a
 * change of wording or layout in the tool shows up here.
 */
#include "tools/expand_cli.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <regex>
#include <string>

#include "syntax/vec.h"
#include "text/lexer.h"
#include "tools/tests/tool_run_support.h"
#include "tools/round_trip.h"

namespace tamblet {
namespace {

namespace fs = std::filesystem;

class ExpandCli : public ::testing::Test {
 protected:
  // The process id keeps test processes that run in parallel out of each other's directories.
  // Tests within one process reuse the same path, which works because TearDown empties it between
  // them.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tamblet_expand_cli_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The stream is a temporary, destroyed at the end of its statement, so the bytes are flushed and
  // the file is closed before the path is handed to the tool. Binary mode keeps the bytes exact.
  std::string write(const std::string& name, const std::string& bytes) {
    std::string p = (dir_ / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  fs::path dir_;
};

TEST_F(ExpandCli, UsageErrorsExitTwoWithTheUsageLine) {
  // An empty file is valid input, so only the arguments can make these runs fail.
  std::string f = write("a.rs", "");
  const Vec<Vec<std::string>> cases = {
      {},
      {"--reprint"},
      {"--all", "--reprint", f},
      {"--dump-tree", "--reprint", f},
      {"--bogus", f},
      {"--reprint", f, f},
      {"--reprint", "--reprint", f},
      {"--edition", "2019", f},
      {"--edition=", f},
      {f, "--edition"},
      {"--error-format", "json", f},
      {"--error-format"},
  };
  for (const auto& args : cases) {
    ToolRun r = run_tool(args);
    // back() on an empty vector is undefined, hence the separate label for the case without
    // arguments.
    EXPECT_EQ(r.status, kExitUsage) << (args.empty() ? "(no arguments)" : args.back());
    EXPECT_NE(r.err.find("usage: tamblet-expand [--all | --reprint | --dump-tree] [--edition EDITION]"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(ExpandCli, HelpGoesToStdout) {
  ToolRun r = run_tool({"--help"});
  EXPECT_EQ(r.status, kExitOk);
  for (const char* part : {"usage: tamblet-expand", "--all", "--reprint", "--dump-tree", "--edition", "--no-rustfmt",
                           "--error-format", "examples:", "exit status: 0"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(r.err, "");
}

TEST_F(ExpandCli, ReprintWritesTextThatLexesToTheSameTokens) {
  // Mixes uses of the same characters: `<` and `>` as a generic list and as comparisons, and `&`
  // before a lifetime and in `&&`. In `a < -b` the space matters: `<` touching `-` would turn from
  // Alone to Joint.
  const char* source =
      "//! crate docs\n#![allow(x)]\n"
      "pub trait T<'a>: Send { async fn f(&'a self) -> u8; }\n"
      "fn g() { let x = a < -b; if let Some(y) = z && y > 0 { } }\n";
  ToolRun r = run_tool({"--reprint", write("ok.rs", source)});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.err, "");
  Tree in;
  SourceMap map;
  ASSERT_TRUE(lex(source, in, map).ok());
  // check_relexes takes token indices, so 0 to n-1 stands for the whole file in order.
  Vec<uint32_t> all(in.tokens.size());
  std::iota(all.begin(), all.end(), 0u);
  Mismatch m = check_relexes(in, all, r.out);
  EXPECT_FALSE(m.found) << m.message << "\n" << r.out;
}

TEST_F(ExpandCli, DumpTreeWritesTheParsedTreeOrTheParseError) {
  ToolRun r = run_tool({"--dump-tree", write("ok.rs", "struct S(u8);")});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.err, "");
  // A node lists its own tokens on its line, before its children: the `;` belongs to Struct
  // although it follows the fields in the source.
  EXPECT_EQ(r.out,
            "File\n"
            "  Struct `struct` `S` `;`\n"
            "    FieldsTuple `(` `)`\n"
            "      Field\n"
            "        TypePath\n"
            "          Path\n"
            "            PathSegment `u8`\n");
  // The error stands at the token found instead of the `;`: `fn` starts at column 10.
  std::string bad = write("bad.rs", "struct S fn");
  r = run_tool({"--dump-tree", "--error-format=short", bad});
  EXPECT_EQ(r.status, kExitInputError);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, bad + ":1:10: error: expected `;`\n");
}

TEST_F(ExpandCli, ExpandsAnnotatedItemsByDefaultAndEveryTraitWithAll) {
  const char* source =
      "#[tamblet]\ntrait A { async fn f(&self); }\n"
      "trait B { async fn g(&self); }\n";
  std::string f = write("t.rs", source);
  ToolRun r = run_tool({f});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.err, "");
  // The `<` right after the name shows that f was rewritten with generic parameters; g, in the
  // trait without the attribute, must keep its `async fn`.
  EXPECT_NE(r.out.find("fn f<"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("async fn g"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("#[tamblet]"), std::string::npos) << r.out;
  r = run_tool({"--all", f});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.out.find("fn g<"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("async fn"), std::string::npos) << r.out;
}

TEST_F(ExpandCli, AttributeErrorsExitOneAtTheirLineAndColumn) {
  std::string f = write("s.rs", "struct A;\n#[tamblet(?Sync)]\ntrait T {}\n");
  ToolRun r = run_tool({f});
  EXPECT_EQ(r.status, kExitInputError);
  // The range covers the whole attribute, 17 characters and so 17 carets, not just the argument
  // that was rejected.
  EXPECT_EQ(r.err,
            "error: expected #[tamblet] or #[tamblet(?Send)]\n"
            " --> " + f + ":2:1\n"
            "  |\n"
            "2 | #[tamblet(?Sync)]\n"
            "  | ^^^^^^^^^^^^^^^^^\n");
  EXPECT_EQ(r.out, "");
  r = run_tool({"--error-format", "short", f});
  EXPECT_EQ(r.status, kExitInputError);
  EXPECT_EQ(r.err, f + ":2:1: error: expected #[tamblet] or #[tamblet(?Send)]\n");
  r = run_tool({"--error-format=human", f});
  EXPECT_EQ(r.err.rfind("error: expected #[tamblet]", 0), 0u) << r.err;
}

TEST_F(ExpandCli, EmptyFileGivesEmptyOutput) {
  ToolRun r = run_tool({"--reprint", write("empty.rs", "")});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(ExpandCli, ParseErrorIsReportedAtItsLineAndColumn) {
  std::string f = write("bad.rs", "struct A;\nstruct B;\nfn f(;) {}\n");
  ToolRun r = run_tool({"--reprint", "--error-format", "short", f});
  EXPECT_EQ(r.status, kExitInputError);
  // regex_match must consume all of stderr, so this also proves that the short format is a single
  // line. The line number is fixed at 3, while column and wording are left open.
  EXPECT_TRUE(std::regex_match(r.err, std::regex(f + ":3:[0-9]+: error: [^\n]+\n"))) << r.err;
  EXPECT_EQ(r.out, "");
  r = run_tool({"--reprint", f});
  EXPECT_TRUE(std::regex_match(
      r.err, std::regex("error: [^\n]+\n --> " + f + ":3:[0-9]+\n  \\|\n3 \\| fn f\\(;\\) \\{\\}\n  \\| +\\^+\n")))
      << r.err;
}

TEST_F(ExpandCli, RefusedInputsExitOneAndNeverCrash) {
  struct Case {
    std::string name;
    std::string bytes;
  };
  const Vec<Case> cases = {
      {"binary.rs", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe", 13)},
      {"utf8.rs", "fn f() { let s = \"\xc3\x28\"; }"},
      {"nul.rs", std::string("fn\0f", 4)},
      {"unterminated.rs", "fn f() { \"abc"},
      {"unbalanced.rs", "fn f() { ( }"},
      {"hash_without_bracket.rs", "fn f() { #let x = 1; }"},
  };
  for (const Case& c : cases) {
    std::string f = write(c.name, c.bytes);
    ToolRun r = run_tool({"--reprint", "--error-format=short", f});
    EXPECT_EQ(r.status, kExitInputError) << c.name;
    EXPECT_TRUE(std::regex_match(r.err, std::regex(f + ":[0-9]+:[0-9]+: error: [^\n]+\n"))) << c.name
                                                                                    << ": " << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(ExpandCli, UnreadableFilesExitOne) {
  ToolRun r = run_tool({"--reprint", dir_.string()});
  EXPECT_EQ(r.status, kExitInputError);
  // There is no text to point into, so the message has the path and the reason but no line or
  // column.
  EXPECT_EQ(r.err, dir_.string() + ": is a directory\n");
  std::string missing = (dir_ / "missing.rs").string();
  r = run_tool({"--reprint", missing});
  EXPECT_EQ(r.status, kExitInputError);
  EXPECT_EQ(r.err, missing + ": No such file or directory\n");
}

TEST_F(ExpandCli, DoubleDashAllowsAPathStartingWithADash) {
  std::string f = write("-odd.rs", "struct S;");
  // The argument itself has to begin with a dash, which an absolute path cannot, so the tool is
  // run from inside the directory.
  fs::current_path(dir_);
  ToolRun r = run_tool({"--reprint", "--", "-odd.rs"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.out, "struct S;\n");
}

TEST_F(ExpandCli, FailedWriteIsAnError) {
  // On Linux, writes to this device fail as if the disk were full. Output this short can sit in
  // the stdio buffer, so the failure may only appear when the stream is flushed.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  ToolRun r = run_tool({"--reprint", write("s.rs", "struct S;")}, full);
  std::fclose(full);
  EXPECT_EQ(r.status, kExitInputError);
  EXPECT_NE(r.err.find("cannot write the output"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tamblet
