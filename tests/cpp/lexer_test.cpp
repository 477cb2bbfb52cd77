/*
 * Checks the lexer from source text to tokens, spans and errors. Table-driven cases compare a
 * one-line rendering of the token list from show(), or an error's message and start position.
 * Separate tests cover what that rendering leaves out: group matching, span identity, origins and
 * appending to a tree that already has tokens. The rest deals with input at the limits, such as
 * invalid UTF-8 and very deep nesting, and with the line and column arithmetic of the source map
 * that the expected positions rely on.
 */
#include "text/lexer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/cpp/test_support.h"

namespace tamblet {
namespace {

using testing::Source;

// Compact token list: `id:x`, `raw:x`, `p:+` (alone), `pj:+` (joint), `lit:…`,
// and the delimiters themselves.
std::string show(const Tree& tree) {
  std::string out;
  for (uint32_t i = 0; i < tree.tokens.size(); ++i) {
    const Token& t = tree.tokens[i];
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      case TokKind::Ident: out += t.raw ? "raw:" : "id:"; break;
      case TokKind::Punct: out += t.spacing == Spacing::Joint ? "pj:" : "p:"; break;
      case TokKind::Literal: out += "lit:"; break;
      // `continue` goes on with the outer loop, so a delimiter skips the text appended after the
      // switch.
      case TokKind::Open: out += delim_open_text(t.delim); continue;
      case TokKind::Close: out += delim_close_text(t.delim); continue;
    }
    out += tree.text_of(i);
  }
  return out;
}

struct TokenCase {
  const char* source;
  const char* tokens;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the source as the
// parameter's value when a case fails.
void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.source; }

class LexTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(LexTokens, MatchesTheCompilersTokens) {
  Source src(GetParam().source);
  // Stops here if lexing failed, so that an error is not reported as a confusing difference
  // between token lists.
  ASSERT_TRUE(src.ok);
  EXPECT_EQ(show(src.tree), GetParam().tokens) << "source: " << GetParam().source;
}

// Letters that can prefix a literal (`b`, `c`, `r`, `br`, `cr`) stay plain identifiers when no
// quote or `#` follows. U+200E counts as white space, so it separates `a` from `b` and leaves no
// token.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, LexTokens,
    ::testing::Values(TokenCase{"r#type r#fn r#async r#x", "raw:type raw:fn raw:async raw:x"},
                      TokenCase{"_ _x x_1 Self self", "id:_ id:_x id:x_1 id:Self id:self"},
                      TokenCase{"ñandú éa", "id:ñandú id:éa"},
                      TokenCase{"b c r br cr bx", "id:b id:c id:r id:br id:cr id:bx"},
                      TokenCase{"a\u200Eb", "id:a id:b"}));

// A lifetime becomes two tokens, a joint `'` and an identifier, and rawness goes to the
// identifier: `'r#a` gives `pj:' raw:a`. Without a closing quote after the name, `'a` is not a
// character literal.
INSTANTIATE_TEST_SUITE_P(
    Lifetimes, LexTokens,
    ::testing::Values(TokenCase{"'a", "pj:' id:a"}, TokenCase{"'_", "pj:' id:_"},
                      TokenCase{"'static", "pj:' id:static"}, TokenCase{"'r#a", "pj:' raw:a"},
                      TokenCase{"&'a T", "p:& pj:' id:a id:T"},
                      TokenCase{"<'a>", "p:< pj:' id:a p:>"},
                      TokenCase{"'a: loop", "pj:' id:a p:: id:loop"},
                      TokenCase{"'tamblet,", "pj:' id:tamblet p:,"}));

// The sources are C++-escaped: `'\\n'` here is the four characters `'\n'` to the lexer, and the
// literal keeps its escape undecoded. A suffix written directly after the closing quote belongs to
// the same token.
INSTANTIATE_TEST_SUITE_P(
    Chars, LexTokens,
    ::testing::Values(TokenCase{"'a'", "lit:'a'"}, TokenCase{"'\\n'", "lit:'\\n'"},
                      TokenCase{"'\\u{1F600}'", "lit:'\\u{1F600}'"},
                      TokenCase{"'\\''", "lit:'\\''"}, TokenCase{"'\"'", "lit:'\"'"},
                      TokenCase{"'é'", "lit:'é'"}, TokenCase{"'a'suffix", "lit:'a'suffix"},
                      TokenCase{"'/'", "lit:'/'"}, TokenCase{"'\\\\'", "lit:'\\\\'"},
                      TokenCase{"b'x' b'\\xFF' b'\\''", "lit:b'x' lit:b'\\xFF' lit:b'\\''"}));

// A raw string ends only at a quote followed by as many `#` as opened it. So `r##"a"#b"##` runs
// past the inner `"#`, and `r###"abc"####` leaves one `#` over as punctuation. The last case shows
// that token text can differ from the source bytes: CR LF inside a string becomes a single LF.
INSTANTIATE_TEST_SUITE_P(
    Strings, LexTokens,
    ::testing::Values(
        TokenCase{"\"a\\\"b\" \"\"", "lit:\"a\\\"b\" lit:\"\""},
        TokenCase{"\"x\"suffix", "lit:\"x\"suffix"},
        TokenCase{"\"line\\\n   cont\"", "lit:\"line\\\n   cont\""},
        TokenCase{"r\"x\" r#\"a\"b\"# r##\"a\"#b\"##", "lit:r\"x\" lit:r#\"a\"b\"# lit:r##\"a\"#b\"##"},
        TokenCase{"r###\"abc\"####", "lit:r###\"abc\"### p:#"},
        TokenCase{"b\"x\" br\"\\x\" br#\"y\"#", "lit:b\"x\" lit:br\"\\x\" lit:br#\"y\"#"},
        TokenCase{"c\"x\" cr#\"y\"# c\"\\u{1F600}\\xFF\"", "lit:c\"x\" lit:cr#\"y\"# lit:c\"\\u{1F600}\\xFF\""},
        TokenCase{"\"a\r\nb\"", "lit:\"a\nb\""}));

// What follows the dot decides whether it belongs to the number. `1.` and `(1.)` keep it, while a
// second dot or the start of an identifier releases it, so `1..2` is a range and `1.e3` is `1`,
// `.`, `e3`. After `x.`, the text `0.1` is still lexed as one float literal; splitting it into two
// field accesses is not done here.
INSTANTIATE_TEST_SUITE_P(
    Numbers, LexTokens,
    ::testing::Values(
        TokenCase{"0x1F_u8 0o17 0b1010_i32 1_000 0 123usize 0xffi64",
                  "lit:0x1F_u8 lit:0o17 lit:0b1010_i32 lit:1_000 lit:0 lit:123usize lit:0xffi64"},
        TokenCase{"1.", "lit:1."}, TokenCase{"1..2", "lit:1 pj:. p:. lit:2"},
        TokenCase{"1.foo()", "lit:1 p:. id:foo ( )"}, TokenCase{"1._x", "lit:1 p:. id:_x"},
        TokenCase{"1.0e-3f64 1e10 1E+5 2.5E-3 0e0 1e_5", "lit:1.0e-3f64 lit:1e10 lit:1E+5 lit:2.5E-3 lit:0e0 lit:1e_5"},
        TokenCase{"x.0.1", "id:x p:. lit:0.1"}, TokenCase{"1.0.0", "lit:1.0 p:. lit:0"},
        TokenCase{"1f32 1.5f32", "lit:1f32 lit:1.5f32"}, TokenCase{"1.e3", "lit:1 p:. id:e3"},
        TokenCase{"0..=9", "lit:0 pj:. pj:. p:= lit:9"}, TokenCase{"(1.)", "( lit:1. )"}));

INSTANTIATE_TEST_SUITE_P(
    Punctuation, LexTokens,
    ::testing::Values(
        TokenCase{"a::b", "id:a pj:: p:: id:b"}, TokenCase{"->", "pj:- p:>"},
        TokenCase{">>= ..=", "pj:> pj:> p:= pj:. pj:. p:="},
        TokenCase{"& &", "p:& p:&"}, TokenCase{"x/*c*/+/**/+", "id:x p:+ p:+"},
        TokenCase{"$crate", "p:$ id:crate"}, TokenCase{"-1", "p:- lit:1"},
        TokenCase{"+()", "p:+ ( )"}, TokenCase{"(-);", "( p:- ) p:;"},
        TokenCase{"#![x]", "pj:# p:! [ id:x ]"}, TokenCase{"a=>b", "id:a pj:= p:> id:b"},
        TokenCase{"~@?%^|", "pj:~ pj:@ pj:? pj:% pj:^ p:|"},
        TokenCase{"#[a] # !", "p:# [ id:a ] p:# p:!"}));

INSTANTIATE_TEST_SUITE_P(
    Comments, LexTokens,
    ::testing::Values(
        TokenCase{"/// hi", "p:# [ id:doc p:= lit:\" hi\" ]"},
        TokenCase{"//! x\ny", "p:# p:! [ id:doc p:= lit:\" x\" ] id:y"},
        TokenCase{"/** x */", "p:# [ id:doc p:= lit:\" x \" ]"},
        TokenCase{"/*! y */", "p:# p:! [ id:doc p:= lit:\" y \" ]"},
        TokenCase{"/**\n * a\n */", "p:# [ id:doc p:= lit:\"\\n * a\\n \" ]"},
        TokenCase{"/// a \"q\" \\ 'b'\t", "p:# [ id:doc p:= lit:\" a \\\"q\\\" \\\\ \\'b\\'\\t\" ]"},
        TokenCase{"/// é\u0301\u200B", "p:# [ id:doc p:= lit:\" é\\u{301}\\u{200b}\" ]"},
        TokenCase{"/// a\r\nx", "p:# [ id:doc p:= lit:\" a\" ] id:x"},
        TokenCase{"///", "p:# [ id:doc p:= lit:\"\" ]"},
        TokenCase{"+/// x\n+", "p:+ p:# [ id:doc p:= lit:\" x\" ] p:+"},
        TokenCase{"//// x\n/***/ /**/ // y", ""},
        TokenCase{"a /* x /* y */ z */ b", "id:a id:b"}, TokenCase{"x//", "id:x"},
        TokenCase{"/* /** */ */ a", "id:a"}));

// A leading `#!` line is dropped unless the next thing after white space and ordinary comments is
// `[`, which makes it an inner attribute. A doc comment is not skipped in that search, so `#!///
// c` counts as a script line and only `[x]` remains. A byte order mark at the start is dropped
// too.
INSTANTIATE_TEST_SUITE_P(
    FileStart, LexTokens,
    ::testing::Values(TokenCase{"#!/usr/bin/env run\nx", "id:x"},
                      TokenCase{"#! [x]", "pj:# p:! [ id:x ]"},
                      TokenCase{"#!// c\n[x]", "pj:# p:! [ id:x ]"},
                      TokenCase{"#!/// c\n[x]", "[ id:x ]"},
                      TokenCase{"\xEF\xBB\xBFx", "id:x"}, TokenCase{"", ""}));

TEST(Lexer, GroupsCarryWholeAndDelimiterSpans) {
  Source src("fn f(x: &u8) -> &u8 { x }");
  ASSERT_TRUE(src.ok);
  uint32_t open = src.token("(");
  uint32_t close = src.token(")");
  EXPECT_EQ(src.tree.tok(open).kind, TokKind::Open);
  EXPECT_EQ(src.tree.tok(open).match, close);
  EXPECT_EQ(src.tree.tok(close).match, open);
  // Both delimiters carry the span of the whole group; `delim_span` tells them apart.
  EXPECT_EQ(src.tree.tok(open).span, src.span_of("(x: &u8)"));
  EXPECT_EQ(src.tree.tok(close).span, src.span_of("(x: &u8)"));
  EXPECT_EQ(src.tree.tok(open).delim_span, src.span_of("("));
  EXPECT_EQ(src.tree.tok(close).delim_span, src.span_of(")"));
  EXPECT_EQ(src.tree.tok(src.token("{")).span, src.span_of("{ x }"));
  EXPECT_EQ(src.tree.tok(src.token("&", 1)).span, src.span_of("&", 1));
  // Equal text at different places must give different spans; occurrences are counted from 0.
  EXPECT_NE(src.span_of("&", 0), src.span_of("&", 1));
  // `->`: two tokens, one byte each.
  uint32_t minus = src.token("-");
  EXPECT_EQ(src.tree.tok(minus + 1).span, src.span_of(">"));
}

TEST(Lexer, EveryTokenIsItsOwnOriginAndSpansAreExact) {
  Source src("a 'b é\n  c");
  ASSERT_TRUE(src.ok);
  for (uint32_t i = 0; i < src.size(); ++i) EXPECT_EQ(src.tree.tok(i).origin, i);
  // The lifetime's `'` and name share the lifetime's span.
  EXPECT_EQ(src.tree.tok(1).span, src.span_of("'b"));
  EXPECT_EQ(src.tree.tok(2).span, src.span_of("'b"));
  EXPECT_EQ(src.map.text(src.tree.tok(3).span), "é");
  // Columns count characters, not bytes: `é` takes two bytes but covers only column 6, so its end
  // is 1:7.
  EXPECT_EQ(src.describe(src.tree.tok(3).span), "1:6-1:7");
  EXPECT_EQ(src.describe(src.tree.tok(4).span), "2:3-2:4");
  EXPECT_EQ(src.describe(SpanId::call_site()), "call-site");
}

TEST(Lexer, DocCommentTokensAllCarryTheCommentSpan) {
  Source src("x\n    //! inner\n");
  ASSERT_TRUE(src.ok);
  SpanId comment = src.span_of("//! inner");
  // `x` is one token and the comment makes seven: `#`, `!`, `[`, `doc`, `=`, the literal and `]`.
  // That puts `[` at index 3 and its match at 7.
  ASSERT_EQ(src.size(), 8u);
  for (uint32_t i = 1; i < src.size(); ++i) {
    const Token& t = src.tree.tok(i);
    EXPECT_EQ(t.span, comment) << i;
    if (t.kind == TokKind::Open || t.kind == TokKind::Close) {
      EXPECT_EQ(t.delim_span, comment);
    }
  }
  EXPECT_EQ(src.tree.tok(3).match, 7u);
}

// `match` and `origin` are indices into the whole tree, not into the newly lexed part. With one
// token already present, `(`, `a`, `)` land at 1, 2 and 3, so the parentheses must point at 3 and
// 1 rather than 2 and 0.
TEST(Lexer, AppendsAfterExistingTokens) {
  Tree tree;
  tree.new_ident("before", SpanId::call_site());
  SourceMap map;
  ASSERT_TRUE(lex("(a)", tree, map).ok());
  ASSERT_EQ(tree.tokens.size(), 4u);
  EXPECT_EQ(tree.tokens[1].match, 3u);
  EXPECT_EQ(tree.tokens[3].match, 1u);
  EXPECT_EQ(tree.tokens[2].origin, 2u);
  EXPECT_EQ(tree.text_of(2), "a");
}

struct ErrorCase {
  const char* source;
  const char* message;
  const char* position;  // of the error's start span
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.source; }

class LexErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(LexErrors, ReportsAtTheOffendingText) {
  Tree tree;
  SourceMap map;
  Status st = lex(GetParam().source, tree, map);
  ASSERT_FALSE(st.ok()) << GetParam().source;
  EXPECT_EQ(st.error().message, GetParam().message) << GetParam().source;
  std::string where = map.describe(st.error().start);
  // describe() gives a range such as `1:3-1:4`; cutting at the first `-` leaves the start, which
  // is what the table lists.
  EXPECT_EQ(where.substr(0, where.find('-')), GetParam().position) << GetParam().source;
}

// An unclosed group is reported at its opening delimiter, a mismatch at the closing one: `{ ( }`
// fails at the `}` in column 5, since the innermost open group is the parenthesis.
INSTANTIATE_TEST_SUITE_P(
    Delimiters, LexErrors,
    ::testing::Values(ErrorCase{"a (", "this file contains an unclosed delimiter", "1:3"},
                      ErrorCase{"{ ( }", "mismatched closing delimiter: `}`", "1:5"},
                      ErrorCase{"x )", "unexpected closing delimiter: `)`", "1:3"},
                      ErrorCase{"[(])", "mismatched closing delimiter: `]`", "1:3"}));

INSTANTIATE_TEST_SUITE_P(
    Unterminated, LexErrors,
    ::testing::Values(ErrorCase{"x \"abc", "unterminated double quote string", "1:3"},
                      ErrorCase{"b\"abc\\\"", "unterminated double quote byte string", "1:1"},
                      ErrorCase{"c\"", "unterminated C string", "1:1"},
                      ErrorCase{"/* a /* b */", "unterminated block comment", "1:1"},
                      ErrorCase{"\n /** a", "unterminated block doc-comment", "2:2"},
                      ErrorCase{"'\\n", "unterminated character literal", "1:1"},
                      ErrorCase{"' \n", "unterminated character literal", "1:1"},
                      ErrorCase{"b'a", "unterminated byte constant", "1:1"},
                      ErrorCase{"r#\"abc\"", "unterminated raw string", "1:1"},
                      ErrorCase{"r##\"abc\"#", "unterminated raw string", "1:1"}));

INSTANTIATE_TEST_SUITE_P(
    Literals, LexErrors,
    ::testing::Values(
        ErrorCase{"''", "empty character literal", "1:2"},
        ErrorCase{"'ab'", "character literal may only contain one codepoint", "1:2"},
        ErrorCase{"'\\q'", "unknown character escape: `q`", "1:2"},
        ErrorCase{"b'\\q'", "unknown byte escape: `q`", "1:3"},
        ErrorCase{"'\t'", "character constant must be escaped: `\\t`", "1:2"},
        ErrorCase{"\"\\u{110000}\"", "invalid unicode character escape", "1:2"},
        ErrorCase{"\"\\u{D800}\"", "invalid unicode character escape", "1:2"},
        ErrorCase{"\"\\u{1234567}\"", "overlong unicode escape", "1:2"},
        ErrorCase{"\"\\u{}\"", "empty unicode escape", "1:2"},
        ErrorCase{"\"\\u{_1}\"", "invalid start of unicode escape: `_`", "1:5"},
        ErrorCase{"\"\\u{1\"", "unterminated unicode escape", "1:2"},
        ErrorCase{"\"\\u1\"", "incorrect unicode escape sequence", "1:2"},
        ErrorCase{"\"ab\\x80\"", "out of range hex escape", "1:4"},
        ErrorCase{"\"\\x8\"", "numeric character escape is too short", "1:2"},
        ErrorCase{"\"\\xg0\"", "invalid character in numeric character escape: `g`", "1:4"},
        ErrorCase{"b\"é\"", "non-ASCII character in byte string literal", "1:3"},
        ErrorCase{"br\"é\"", "non-ASCII character in raw byte string literal", "1:4"},
        ErrorCase{"b'é'", "non-ASCII character in byte literal", "1:3"},
        ErrorCase{"b'\\u{41}'", "unicode escape in byte string", "1:3"},
        ErrorCase{"c\"a\\0\"", "null characters in C string literals are not supported", "1:4"},
        ErrorCase{"c\"\\u{0}\"", "null characters in C string literals are not supported", "1:3"},
        ErrorCase{"\"a\rb\"", "bare CR not allowed in string, use `\\r` instead", "1:3"},
        ErrorCase{"r\"a\rb\"", "bare CR not allowed in raw string", "1:4"},
        ErrorCase{"/// a\rb", "bare CR not allowed in doc-comment", "1:6"},
        ErrorCase{"r#1", "found invalid character; only `#` is allowed in raw string delimitation: 1", "1:1"},
        ErrorCase{"0x", "no valid digits found for number", "1:1"},
        ErrorCase{"0b_u8", "no valid digits found for number", "1:1"},
        ErrorCase{"0b12", "invalid digit for a base 2 literal", "1:4"},
        ErrorCase{"0o78", "invalid digit for a base 8 literal", "1:4"},
        ErrorCase{"1e", "expected at least one digit in exponent", "1:1"},
        ErrorCase{"1.5e+f32", "expected at least one digit in exponent", "1:1"},
        ErrorCase{"0x1.5", "hexadecimal float literal is not supported", "1:1"},
        ErrorCase{"0b1e3", "binary float literal is not supported", "1:1"}));

INSTANTIATE_TEST_SUITE_P(
    Tokens, LexErrors,
    ::testing::Values(ErrorCase{"r#self", "`self` cannot be a raw identifier", "1:1"},
                      ErrorCase{"x r#_", "`_` cannot be a raw identifier", "1:3"},
                      ErrorCase{"'r#_", "`_` cannot be a raw lifetime", "1:1"},
                      ErrorCase{"'1a", "lifetimes cannot start with a number", "1:1"},
                      ErrorCase{"'a#", "prefix `'a` is unknown", "1:1"},
                      ErrorCase{"foo\"x\"", "prefix `foo` is unknown", "1:1"},
                      ErrorCase{"rb\"x\"", "prefix `rb` is unknown", "1:1"},
                      ErrorCase{"k#x", "prefix `k` is unknown", "1:1"},
                      ErrorCase{"c'x'", "prefix `c` is unknown", "1:1"},
                      ErrorCase{"a ## b", "reserved multi-hash token is forbidden", "1:3"},
                      ErrorCase{"#\"x\"#", "invalid string literal", "1:1"},
                      ErrorCase{"\\", "unknown start of token: \\", "1:1"},
                      ErrorCase{"a\n  `", "unknown start of token: `", "2:3"},
                      ErrorCase{"é €", "unknown start of token: \\u{20ac}", "1:3"}));

TEST(Lexer, NulIsNotAToken) {
  Tree tree;
  SourceMap map;
  // The explicit length keeps the NUL in the view; built from the pointer alone, it would end
  // after `a`.
  Status st = lex(std::string_view("a\0", 2), tree, map);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "unknown start of token: \\u{0}");
}

TEST(Lexer, RejectsInvalidUtf8) {
  // In order: a byte that never occurs in UTF-8, an overlong encoding, a surrogate, a truncated
  // sequence, a value above U+10FFFF and a lone continuation byte. The first literal is split in
  // two because `\xFFb` would be read as one hex escape.
  for (std::string_view bad : {std::string_view("a\xFF" "b"), std::string_view("a\xC0\x80"),
                               std::string_view("a\xED\xA0\x80"), std::string_view("a\xE2\x82"),
                               std::string_view("a\xF4\x90\x80\x80"), std::string_view("a\x80")}) {
    Tree tree;
    SourceMap map;
    Status st = lex(bad, tree, map);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message, "source is not valid UTF-8");
    // Each input has one valid byte before the bad sequence, so the error must start at byte
    // offset 1. The map has to be usable even though lexing failed.
    EXPECT_EQ(map.range(st.error().start).lo, 1u);
  }
}

// With 100000 levels, a lexer recursing once per group or nested comment would risk overflowing
// the call stack. The outermost pair is 0 and 199999, the innermost 99999 and 100000.
TEST(Lexer, DeepNestingNeedsNoStack) {
  constexpr int kDepth = 100000;
  std::string text(kDepth, '(');
  text.append(kDepth, ')');
  Source src(text);
  ASSERT_TRUE(src.ok);
  ASSERT_EQ(src.size(), 2u * kDepth);
  EXPECT_EQ(src.tree.tok(0).match, 2u * kDepth - 1);
  EXPECT_EQ(src.tree.tok(kDepth - 1).match, static_cast<uint32_t>(kDepth));

  Tree tree;
  SourceMap map;
  Status st = lex(std::string(kDepth, '['), tree, map);
  ASSERT_FALSE(st.ok());
  // With many groups left open, the error names the last one opened, at offset 99999.
  EXPECT_EQ(map.range(st.error().start).lo, kDepth - 1u);

  std::string comments;
  for (int i = 0; i < kDepth; ++i) comments += "/*";
  for (int i = 0; i < kDepth; ++i) comments += "*/";
  Source nested(comments + "x");
  EXPECT_EQ(show(nested.tree), "id:x");
}

TEST(SourceMap, LineColumnCountsCharacters) {
  SourceMap map;
  map.reset("ab\nçd€x\n");
  EXPECT_EQ(map.line_col(0).line, 1u);
  EXPECT_EQ(map.line_col(2).col, 3u);
  LineCol x = map.line_col(9);  // after ç (2 bytes), d, € (3 bytes)
  EXPECT_EQ(x.line, 2u);
  EXPECT_EQ(x.col, 4u);
  EXPECT_EQ(map.line_col(100).line, 3u);
}

}  // namespace
}  // namespace tamblet
