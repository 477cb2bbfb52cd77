#include "tools/diagnostic.h"

#include <gtest/gtest.h>

#include <string>

namespace tamblet {
namespace {

// The error covering bytes [lo, hi) of `text`, as the tool shows it.
std::string shown(const std::string& text, uint32_t lo, uint32_t hi, ErrorFormat format) {
  ParsedSource src;
  src.map.reset(text);
  Error e{"bad thing", src.map.add(lo, hi), src.map.add(lo, hi)};
  return render_error("f.rs", src, e, format);
}

TEST(Diagnostic, ShowsTheLineWithACaretUnderTheRange) {
  struct Case {
    std::string text;
    uint32_t lo, hi;
    std::string want;
  } cases[] = {
      {"fn f(a b) {}\n", 7, 8,
       "error: bad thing\n --> f.rs:1:8\n  |\n1 | fn f(a b) {}\n  |        ^"},
      // the range's width, and an empty range still gets one caret
      {"let x = foo;\n", 8, 11, "error: bad thing\n --> f.rs:1:9\n  |\n1 | let x = foo;\n  |         ^^^"},
      {"x\ny\n", 2, 2, "error: bad thing\n --> f.rs:2:1\n  |\n2 | y\n  | ^"},
      // the gutter is as wide as the line number
      {std::string(9, '\n') + "abc\n", 10, 11,
       "error: bad thing\n  --> f.rs:10:2\n   |\n10 | abc\n   |  ^"},
      // a range over several lines is underlined to the end of the first
      {"f(a,\n  b)\n", 1, 10, "error: bad thing\n --> f.rs:1:2\n  |\n1 | f(a,\n  |  ^^^"},
      // tabs expand, multi-byte characters take one column, CRLF's `\r` is not shown
      {"\tx = \xC3\xA9 y;\r\n", 8, 9,
       "error: bad thing\n --> f.rs:1:8\n  |\n1 |     x = \xC3\xA9 y;\n  |           ^"},
      // at the end of the text
      {"fn f() {", 8, 8, "error: bad thing\n --> f.rs:1:9\n  |\n1 | fn f() {\n  |         ^"},
      // control characters, invalid UTF-8 and reordering marks are replaced
      {"a\x1b[2J\xff\xE2\x80\xAE b", 10, 11,
       "error: bad thing\n --> f.rs:1:9\n  |\n1 | a\xEF\xBF\xBD[2J\xEF\xBF\xBD\xEF\xBF\xBD b\n"
       "  |         ^"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(c.text, c.lo, c.hi, ErrorFormat::Human), c.want) << c.text;
  }
}

TEST(Diagnostic, ShortFormatIsOneParsableLine) {
  EXPECT_EQ(shown("x\n  yz\n", 4, 6, ErrorFormat::Short), "f.rs:2:3: error: bad thing");
}

TEST(Diagnostic, LongLinesAreCutToAWindowAroundTheError) {
  std::string line(100000, 'a');
  line[50000] = 'X';
  std::string out = shown(line, 50000, 50001, ErrorFormat::Human);
  EXPECT_LT(out.size(), 400u);
  std::string want_line = "1 | ..." + std::string(60, 'a') + "X" + std::string(99, 'a') + "...\n";
  EXPECT_NE(out.find(want_line), std::string::npos) << out;
  EXPECT_NE(out.find("\n  | " + std::string(63, ' ') + "^"), std::string::npos) << out;
}

TEST(Diagnostic, WindowNeverSplitsACharacter) {
  // Multi-byte characters around both cut points.
  std::string euro = "\xE2\x82\xAC";
  std::string line;
  for (int i = 0; i < 200; ++i) line += euro;
  uint32_t lo = 100 * 3;
  std::string out = shown(line, lo, lo + 3, ErrorFormat::Human);
  std::string shown_line = out.substr(out.find("1 | ") + 4);
  shown_line = shown_line.substr(0, shown_line.find('\n'));
  ASSERT_EQ(shown_line.rfind("...", 0), 0u);
  std::string body = shown_line.substr(3, shown_line.size() - 6);
  ASSERT_EQ(body.size() % 3, 0u) << shown_line;
  for (size_t i = 0; i < body.size(); i += 3) EXPECT_EQ(body.substr(i, 3), euro) << i;
}

TEST(Diagnostic, ASpanOutsideTheMapStandsAtTheEnd) {
  ParsedSource src;
  src.map.reset("struct S\n");
  Error e{"expected `;`", SpanId::call_site(), SpanId::call_site()};
  EXPECT_EQ(render_error("f.rs", src, e, ErrorFormat::Human),
            "error: expected `;`\n --> f.rs:2:1\n  |\n2 | \n  | ^");
}

}  // namespace
}  // namespace tamblet
