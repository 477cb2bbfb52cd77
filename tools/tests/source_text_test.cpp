#include "tools/source_text.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "text/lexer.h"
#include "text/std_text.h"
#include "tools/round_trip.h"

namespace tamblet {
namespace {

struct Lexed {
  Tree tree;
  SourceMap map;
  Vec<uint32_t> all;  // every token, in order
  explicit Lexed(std::string_view text) {
    Status st = lex(text, tree, map);
    EXPECT_TRUE(st.ok()) << text << ": " << (st.ok() ? "" : st.error().message);
    all.resize(tree.tokens.size());
    std::iota(all.begin(), all.end(), 0u);
  }
};

// Each input, written out, must lex back to exactly its tokens; the spacing
// that matters and the fusions to avoid are the point of these cases.
class WrittenTextLexesBack : public ::testing::TestWithParam<const char*> {};

TEST_P(WrittenTextLexesBack, SameTokens) {
  Lexed in(GetParam());
  std::string text = to_source_text(in.tree, in.all);
  Mismatch m = check_relexes(in.tree, in.all, text);
  EXPECT_FALSE(m.found) << "input:   " << GetParam() << "\nwritten: " << text << "\n" << m.message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrittenTextLexesBack,
    ::testing::Values(
        // punctuation: joint runs kept, alone characters kept apart
        "a < -b; a <- b; a<-b; x = - -1; x = --1; a & &b; a && b; &&x; & &x",
        "0..=9; 0.. =9; 0 ..= 9; a..b; ..; ..=x; [a, .., b]; x...y; ... ;",
        "a::b; a :: b; a: :b; <T as Tr>::f; f::<T>(); Vec<Vec<u8>>; a >> = b; a >>= b",
        "x = | a, b | a + b; || 1; |x: u8| -> u8 { x }; a | b; a || b; move |x| x",
        "a / /b; a/ /b; */a; x * /y",
        "#[a] #![b] # [c] # ! [d] #! [e] $x $ x $($t:tt)*",
        // not a shebang line in the input, and must not become one
        "// comment first\n#!fn f() {}",
        "/**/#!x",
        // lifetimes, chars and identifiers that could fuse with a neighbour
        "'a 'b: 'c; &'a T; &'static str; <'a> 'a' 'b'; x 'a; 'r#a 'a:loop{}",
        "r#match r # x r#\"raw\"# b 'x' b'x' br\"y\" c \"z\" c\"z\" cr#\"w\"#",
        "1 .0; x.0.1; 1.0.max(2); 1. ; 1e5; 1u8 .pow(2); 0x_FF_u8; 1_000.5_f32",
        "\"a\" \"b\"suffix 'c'suf x \"s\" 1 'a",
        // lifetimes against punctuation, keywords before paths, where clauses
        "fn f<'a>(x: &'a u8, y: &&'b u8) -> Box<dyn ::a::B + 'a> where T: 'a, { g(async { x; }) }",
        "<'a>'b '\\'' &'a' &'a x",
        // `#` before a string: `#"…"` is a reserved form, not `#` and a string
        "b\"bytes\"r# \";raw\"#",
        "# \"x\" #! \"y\" #[a] # r\"z\" #\n\"w\"",
        // doc comments become attributes with the same tokens
        "/// outer\nfn f() {}\n//! inner\n/** block */ struct S; /*! inner block */",
        // layout: deep nesting, attributes, commas, statements
        "fn f() { { { { let x = S { a: 1, b: [1, 2], c: (3, 4) }; } } } } struct T;",
        "macro_rules! m { ($x:expr) => { $x }; } m!{a, b} m![c; d] m!(e)"));

TEST(SourceText, LaysOutItemsAndStatements) {
  Lexed in(
      "#[derive(Debug)] pub struct S<T> { a: T, b: Vec<u8> }\n"
      "impl<T> S<T> { fn f(&self, x: &[u8]) -> Option<&T> { if !x.is_empty() { return None; } "
      "let v = vec![1, 2]; v.iter().map(|x| x * 2).count(); Some(&self.a) } }");
  EXPECT_EQ(to_source_text(in.tree, in.all),
            "#[derive(Debug)]\n"
            "pub struct S<T> {\n"
            "    a: T,\n"
            "    b: Vec<u8>\n"
            "}\n"
            "\n"
            "impl<T> S<T> {\n"
            "    fn f(&self, x: &[u8]) -> Option<&T> {\n"
            "        if !x.is_empty() {\n"
            "            return None;\n"
            "        }\n"
            "        let v = vec![1, 2];\n"
            "        v.iter().map(|x| x * 2).count();\n"
            "        Some(&self.a)\n"
            "    }\n"
            "}\n");
}

TEST(SourceText, LaysOutWhereClausesAndBlocksInsideCalls) {
  Lexed in(
      "trait A { fn g(&self) where Self: Sized; }\n"
      "fn f<T>(x: T) -> u8 where T: Into<u8, X>, T: Copy { g(async move { let a = 1; a }); "
      "h(S { a: 1, b: 2 }, |x| x); x.into() }");
  EXPECT_EQ(to_source_text(in.tree, in.all),
            "trait A {\n"
            "    fn g(&self)\n"
            "    where\n"
            "        Self: Sized;\n"
            "}\n"
            "\n"
            "fn f<T>(x: T) -> u8\n"
            "where\n"
            "    T: Into<u8, X>,\n"
            "    T: Copy\n"
            "{\n"
            "    g(async move {\n"
            "        let a = 1;\n"
            "        a\n"
            "    });\n"
            "    h(S { a: 1, b: 2 }, |x| x);\n"
            "    x.into()\n"
            "}\n");
}

TEST(SourceText, BlankLinesSeparateTheItemsOfAFile) {
  Lexed in("use a; pub use b; use c; mod m; mod n { fn f() {} fn g() {} } #[a] struct S; "
           "struct T;");
  EXPECT_EQ(to_source_text(in.tree, in.all),
            "use a;\n"
            "pub use b;\n"
            "use c;\n"
            "\n"
            "mod m;\n"
            "mod n {\n"
            "    fn f() {}\n"
            "    fn g() {}\n"
            "}\n"
            "\n"
            "#[a]\n"
            "struct S;\n"
            "struct T;\n");
}

TEST(SourceText, KeepsSpacingThatChangesTokens) {
  // `< -` must not become `<-`, nor `'a` lose its apostrophe's jointness, nor
  // `r #x` turn into a raw identifier.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a < -b", "a < -b\n"},
      {"a <- b", "a <-b\n"},
      {"x..=y", "x..=y\n"},
      {"x.. =y", "x.. = y\n"},
      {"r #x", "r #x\n"},
      {"1 .0", "1 .0\n"},
      {"# \"x\"#", "# \"x\" #\n"},
      {"&'a T", "&'a T\n"},
      {"f::<'a>(x: & 'a u8, y: &&'b u8)", "f::<'a>(x: &'a u8, y: &&'b u8)\n"},
      // a keyword against `::` would read as a path `dyn::a`, `let::a`
      {"dyn ::a::B; let ::a = x as ::T; a ::b", "dyn ::a::B;\n\nlet ::a = x as ::T;\n\na::b\n"},
      {"a b 1 2", "a b 1 2\n"},
  };
  for (const Case& c : cases) {
    Lexed in(c.in);
    EXPECT_EQ(to_source_text(in.tree, in.all), c.out) << c.in;
  }
}

TEST(SourceText, EmptyInputGivesEmptyText) {
  Lexed in("// only a comment\n");
  EXPECT_EQ(to_source_text(in.tree, in.all), "");
}

TEST(SourceText, DeepNestingStaysLinear) {
  // 20 000 nested blocks: capped indentation keeps the text near 2 lines per
  // level, not a quadratic number of spaces.
  std::string text(20000, '{');
  text += std::string(20000, '}');
  Lexed in(text);
  std::string out = to_source_text(in.tree, in.all);
  EXPECT_LT(out.size(), size_t{40000} * 70);
  EXPECT_FALSE(check_relexes(in.tree, in.all, out).found);
}

TEST(SourceText, InvisibleGroupsAreTransparentButNeighboursStayApart) {
  // Tokens an invisible group separated must not fuse once it is gone.
  Tree t;
  uint32_t a = t.new_ident("a", SpanId::call_site());
  uint32_t open = t.new_open(Delim::None, SpanId::call_site());
  uint32_t b = t.new_ident("b", SpanId::call_site());
  uint32_t close = t.new_close(Delim::None, SpanId::call_site(), open);
  EXPECT_EQ(to_source_text(t, {a, open, b, close}), "a b\n");
}

}  // namespace
}  // namespace tamblet
