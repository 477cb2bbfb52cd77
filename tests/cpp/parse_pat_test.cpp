// Patterns: print back exactly, errors, shapes.
#include <gtest/gtest.h>

#include "tests/cpp/grammar_support.h"

namespace tamblet::testing {
namespace {

// A round trip compares text only, so this list is about tokens that must survive: `(a,)` and
// `(a)` stay different, and the leading `|` of `| A | B` is not dropped.
TEST(ParsePat, PrintsBackExactly) {
  const char* cases[] = {
      "x",
      "_",
      "r#match",
      "mut x",
      "ref x",
      "ref mut x",
      "x @ Some(_)",
      "ref mut x @ 1..=5",
      "&x",
      "&mut x",
      "&&x",
      "(a, b)",
      "(a,)",
      "()",
      "(a)",
      "(..)",
      "(a, .., b)",
      "[a, b, rest @ ..]",
      "[.., last]",
      "[]",
      "1",
      "-1",
      "'c'",
      "b\"bytes\"",
      "true",
      "false..=true",
      "1..=5",
      "1...5",
      "1..5",
      "1..",
      "..=5",
      "..5",
      "-10..=-1",
      "'a'..='z'",
      "i32::MIN..=0",
      "<T as Tr>::MIN..=<T as Tr>::MAX",
      "Some(x)",
      "Some(ref x) | None",
      "| A | B",
      "A | B | C",
      "E::V { a, ref b, mut c, d: 0, .. }",
      "S { #[cfg(x)] a, 0: x, .. }",
      "S { #[cfg(x)] .. }",
      "S {}",
      "Self { x }",
      "Self(x)",
      "Self",
      "a::b::C",
      "::a::B(x, y)",
      "<T>::C",
      "<T as Tr>::V(x)",
      "Vec::<u8>::NEW",
      "m!(x)",
      "a::m![x]",
      "const { N }",
      "(A | B, C)",
      "[A | B]",
  };
  for (const char* c : cases) expect_round_trip(c, pat_production());
}

TEST(ParsePat, Errors) {
  // The last string is the token the error points at, empty where the input ran out. `- x` fails
  // at `x`, because a minus in a pattern must be followed by a literal.
  const ErrorCase cases[] = {
      {"", "unexpected end of input, expected pattern", ""},
      {"..=", "unexpected end of input, expected pattern", ""},
      {"- x", "expected literal", "x"},
      {"(a b)", "expected `,`", "b"},
      {"S { a b }", "expected `,`", "b"},
      {"S { .., a }", "unexpected token, expected `}`", ",", 0},
      {"x @", "unexpected end of input, expected pattern", ""},
      {"+", "expected pattern", "+"},
  };
  for (const ErrorCase& c : cases) expect_error(c, pat_production());
}

TEST(ParsePat, Shapes) {
  // The part after `@` nests under the PatIdent, and the `..` in a tuple is an element of its own,
  // a PatRest.
  EXPECT_EQ(dump_of("ref mut x @ (a, ..)", pat_production()),
            "PatIdent `ref` `mut` `x` `@`\n"
            "  PatTuple `(` `,` `)`\n"
            "    PatIdent `a`\n"
            "    PatRest `.` `.`\n");
  // The sign is not part of the literal: `-1` is an ExprUnary over `1`. The bound `N` is an
  // ExprPath, whereas a lone name such as `A` in the next case is a PatIdent.
  EXPECT_EQ(dump_of("-1..=N", pat_production()),
            "PatRange `.` `.` `=`\n"
            "  ExprUnary `-`\n"
            "    ExprLit `1`\n"
            "  ExprPath\n"
            "    Path\n"
            "      PathSegment `N`\n");
  // A leading `|` alone makes a PatOr, even with a single alternative.
  EXPECT_EQ(dump_of("| A", pat_production()),
            "PatOr `|`\n"
            "  PatIdent `A`\n");
  // Here `..` belongs to the PatStruct's own tokens and makes no PatRest child, unlike in the
  // tuple above. The shorthand field `a` is a FieldPat holding just the binding.
  EXPECT_EQ(dump_of("S { a, .. }", pat_production()),
            "PatStruct `{` `,` `.` `.` `}`\n"
            "  Path\n"
            "    PathSegment `S`\n"
            "  FieldPat\n"
            "    PatIdent `a`\n");
}

}  // namespace
}  // namespace tamblet::testing
