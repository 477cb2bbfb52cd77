/*
 * Instantiates templates of Rust text with `$name` holes into a syntax tree and checks the tokens
 * that come out. Each instantiation appends one run to the tree and returns its indices; template
 * tokens take the chosen span, while filled tokens are copied with their own spans and a link to
 * their origin. The tests look at a run in three ways: check_run for its structure, render for its
 * text, and spacing for which punctuation is joint. check_run has to come before anything else is
 * added to the tree, since it expects the run to be last.
 */
#include "syntax/quote.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "syntax/parser.h"
#include "syntax/print.h"
#include "tests/cpp/test_support.h"

namespace tamblet {
namespace {

using testing::Source;

// Checks that `out` is one contiguous run at the end of the tree whose groups
// are balanced with `match` inside the run; returns a failure text or "".
std::string check_run(const Tree& tree, const Vec<uint32_t>& out) {
  // Stack of the Open tokens not yet closed, as tree indices, so they can be compared directly
  // with `match`.
  Vec<uint32_t> open;
  for (size_t k = 0; k < out.size(); ++k) {
    // The indices must rise by one from the first: with out[0] = 10, out[3] has to be 13. Parsing
    // a run as a plain range relies on this.
    if (out[k] != out[0] + k) return "not contiguous at " + std::to_string(k);
    const Token& t = tree.tokens[out[k]];
    if (t.kind == TokKind::Open) open.push_back(out[k]);
    if (t.kind == TokKind::Close) {
      if (open.empty()) return "stray close at " + std::to_string(k);
      // The link must hold in both directions. A copied group whose `match` still named the
      // original token would fail here.
      if (t.match != open.back() || tree.tokens[open.back()].match != out[k]) {
        return "bad match at " + std::to_string(k);
      }
      if (tree.tokens[open.back()].delim != t.delim) return "delimiters differ at " + std::to_string(k);
      open.pop_back();
    }
  }
  if (!open.empty()) return "unclosed group";
  // An empty run passes, as it has no last token to compare.
  if (!out.empty() && out.back() + 1 != tree.tokens.size()) return "not at the end of the tree";
  return "";
}

// `p:` / `pj:` for alone / joint punctuation, as in the lexer tests.
std::string spacing(const Tree& tree, const Vec<uint32_t>& out) {
  std::string s;
  for (uint32_t i : out) {
    const Token& t = tree.tokens[i];
    if (t.kind != TokKind::Punct) continue;
    if (!s.empty()) s += ' ';
    // A multi-character operator is several tokens, joint except for the last: `->` gives `pj:-
    // p:>`.
    s += t.spacing == Spacing::Joint ? "pj:" : "p:";
    s += tree.text_of(i);
  }
  return s;
}

TEST(Quote, TemplateTokensTakeTheChosenSpan) {
  static const Template t("::core::pin::Pin<Box<dyn Fn() -> u8 + 'tamblet>>");
  ASSERT_TRUE(t.ok()) << t.to_string();
  Tree tree;
  Vec<uint32_t> out = t.instantiate(tree, {});
  EXPECT_EQ(check_run(tree, out), "");
  // render puts spaces between tokens but writes joint punctuation together, so a wrongly joint or
  // alone token shows up in the text too.
  EXPECT_EQ(render(tree, out), ":: core :: pin :: Pin < Box < dyn Fn ( ) -> u8 + 'tamblet >>");
  EXPECT_EQ(spacing(tree, out), "pj:: p:: pj:: p:: pj:: p:: p:< p:< pj:- p:> p:+ pj:' pj:> p:>");
  for (uint32_t i : out) {
    // Without a span argument the call site is used. Template tokens come from no input token, so
    // their origin is kNoOrigin.
    EXPECT_EQ(tree.tok(i).span, SpanId::call_site());
    EXPECT_EQ(tree.tok(i).origin, kNoOrigin);
  }
  const SpanId chosen = SpanId::input(7);
  // The same template is used again on the same tree; the new run goes behind the first, and only
  // the new one can now pass check_run.
  Vec<uint32_t> again = t.instantiate(tree, chosen, {});
  EXPECT_EQ(check_run(tree, again), "");
  for (uint32_t i : again) {
    EXPECT_EQ(tree.tok(i).span, chosen);
    if (tree.tok(i).kind == TokKind::Open || tree.tok(i).kind == TokKind::Close) {
      // Delimiters carry a second span, which must follow the chosen one as well.
      EXPECT_EQ(tree.tok(i).delim_span, chosen);
    }
  }
}

TEST(Quote, LifetimeIsJointQuoteAndIdentWithOneSpan) {
  static const Template t("'tamblet");
  Tree tree;
  Vec<uint32_t> out = t.instantiate(tree, SpanId::mixed_site(), {});
  // `'tamblet` counts as two tokens, so every index after a lifetime in a run shifts by one more
  // than the text suggests.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(tree.tok(out[0]).kind, TokKind::Punct);
  EXPECT_EQ(tree.tok(out[0]).spacing, Spacing::Joint);
  EXPECT_EQ(tree.text_of(out[1]), "tamblet");
  EXPECT_EQ(tree.tok(out[0]).span, SpanId::mixed_site());
  EXPECT_EQ(tree.tok(out[1]).span, SpanId::mixed_site());
}

TEST(Quote, HolesKeepTheirTokensSpansAndOrigins) {
  Source src("struct S; fn g(a: &'x u8, b: Vec<(i8, u8)>) {}");
  ASSERT_TRUE(src.ok);
  // A node standing for the type `Vec<(i8, u8)>`: an identifier and raw tokens.
  NodeId ty = src.tree.new_node(NodeKind::TypePath);
  // `Vec` and `<` are single tokens at vec and vec + 1, and the group opens at vec + 2. With its
  // five tokens `( i8 , u8 )` the group ends before vec + 7, which is what tree_end gives: the
  // index of `>`.
  uint32_t vec = src.token("Vec");
  for (uint32_t i = vec; i < vec + 2; ++i) src.tree.node(ty).children.push_back(Child::token(i));
  src.tree.node(ty).children.push_back(Child::tree(vec + 2));                // the `(i8, u8)` group
  src.tree.node(ty).children.push_back(Child::token(src.tree.tree_end(vec + 2)));  // `>`

  static const Template t("fn $name($arg: $ty) -> Out<$ty> { $body }");
  uint32_t lifetime = src.token("'x");
  // `$ty` appears twice in the template, so its node is copied twice. Token ranges exclude their
  // end: lifetime + 2 covers the quote and the name.
  Vec<uint32_t> out = t.instantiate(
      src.tree, {{"name", Fill::ident(src.token("g"))},
                 {"arg", Fill::tokens(testing::token_range(lifetime, lifetime + 2))},
                 {"ty", Fill::node(ty)},
                 {"body", Fill::tokens(testing::token_range(src.token("S"), src.token(";") + 1))}});
  EXPECT_EQ(check_run(src.tree, out), "");
  EXPECT_EQ(render(src.tree, out),
            "fn g ( 'x : Vec < ( i8 , u8 ) > ) -> Out < Vec < ( i8 , u8 ) > > { S ; }");
  const Tree& tree = src.tree;
  // The filled `g` keeps the span it has in the source and names its source token as origin,
  // whereas `fn` comes from the template and has the call site.
  EXPECT_EQ(tree.tok(out[1]).span, src.span_of("g"));
  EXPECT_EQ(tree.tok(out[1]).origin, src.token("g"));
  EXPECT_EQ(tree.tok(out[0]).span, SpanId::call_site());
  // The copied group keeps its spans and gets a match inside the run.
  uint32_t paren = out[8];
  ASSERT_EQ(tree.tok(paren).kind, TokKind::Open);
  // Open and Close both carry the span of the whole group, and delim_span covers just the one
  // delimiter. The 1 selects the second `(` of the source, since the first opens the parameters of
  // `g`.
  EXPECT_EQ(tree.tok(paren).span, src.span_of("(i8, u8)"));
  EXPECT_EQ(tree.tok(paren).delim_span, src.span_of("(", 1));
  EXPECT_EQ(tree.tok(tree.tok(paren).match).span, src.span_of("(i8, u8)"));
  EXPECT_EQ(tree.tok(paren).origin, src.token("(", 1));
  // The lifetime copy keeps its joint quote and span.
  EXPECT_EQ(tree.tok(out[3]).spacing, Spacing::Joint);
  EXPECT_EQ(tree.tok(out[3]).span, src.span_of("'x"));
}

TEST(Quote, PunctuationBeforeAHoleStandsAlone) {
  Source src("-x");
  static const Template t("<$t>=$t");
  Vec<uint32_t> out = t.instantiate(src.tree, {{"t", Fill::tokens({0, 1})}});
  EXPECT_EQ(render(src.tree, out), "< - x >= - x");
  // `-` keeps its own spacing; `<` and `=` no longer join the `$` of the hole,
  // while `>=` stays the joint pair the template wrote.
  EXPECT_EQ(spacing(src.tree, out), "p:< p:- pj:> p:= p:-");
}

TEST(Quote, PunctuationEndingAHoleStandsAlone) {
  // `x..` from `x..: u8`, whose second `.` is joint with the `:`: before the
  // template's `=` it must not become `x ..=`.
  Source src("x..: u8");
  static const Template t("let $p = v;");
  // The fill is `x`, `.` and `.`. The last copy turns from joint to alone, giving `pj:. p:.`,
  // because its neighbour is now the template's `=`.
  Vec<uint32_t> out = t.instantiate(src.tree, {{"p", Fill::tokens({0, 1, 2})}});
  EXPECT_EQ(render(src.tree, out), "let x .. = v ;");
  EXPECT_EQ(spacing(src.tree, out), "pj:. p:. p:= p:;");
  // The user's own tokens keep their spacing.
  EXPECT_EQ(src.tree.tokens[2].spacing, Spacing::Joint);
}

TEST(Quote, RepetitionsPutSeparatorsBetweenItems) {
  Source src("a b c");
  static const Template t("where $items: 'tamblet");
  Vec<Fill> items;
  for (uint32_t i = 0; i < 3; ++i) items.push_back(Fill::ident(i));
  Vec<uint32_t> out =
      t.instantiate(src.tree, SpanId::mixed_site(), {{"items", Fill::repeat(std::move(items), "+")}});
  EXPECT_EQ(render(src.tree, out), "where a + b + c : 'tamblet");
  // out[2] is the first `+`. Separators count as template text and take the chosen span, not that
  // of the items around them.
  EXPECT_EQ(src.tree.tok(out[2]).span, SpanId::mixed_site());

  Vec<Fill> paths{Fill::ident(0), Fill::ident(1)};
  static const Template p("$segs");
  out = p.instantiate(src.tree, {{"segs", Fill::repeat(std::move(paths), "::")}});
  // A separator of two characters keeps its inner joint, so `::` remains one operator.
  EXPECT_EQ(spacing(src.tree, out), "pj:: p::");

  // With no items there is no separator either, and the hole leaves nothing behind.
  out = t.instantiate(src.tree, {{"items", Fill::repeat({}, ",")}});
  EXPECT_EQ(render(src.tree, out), "where : 'tamblet");
}

TEST(Quote, NestedInstantiationsAreCopiedIntoOneRun) {
  Source src("T");
  static const Template bound("$t: 'tamblet");
  static const Template clause("where $preds {}");
  Vec<Fill> preds;
  for (int k = 0; k < 2; ++k) {
    // Each inner run is appended to the tree at once, and its indices become a fill for the outer
    // template. The outer call copies those tokens, so its result is contiguous even though the
    // inner runs stay in the tree.
    preds.push_back(Fill::tokens(bound.instantiate(src.tree, {{"t", Fill::ident(0)}})));
  }
  Vec<uint32_t> out = clause.instantiate(src.tree, {{"preds", Fill::repeat(std::move(preds), ",")}});
  EXPECT_EQ(check_run(src.tree, out), "");
  EXPECT_EQ(render(src.tree, out), "where T : 'tamblet , T : 'tamblet { }");
}

TEST(Quote, RunParsesBackInPlace) {
  Source src("Vec<&'a [u8; 4]>");
  ASSERT_TRUE(src.ok);
  auto ret = parse_whole(src.tree, 0, src.size(), SpanId::call_site(),
                         [](Parser& p) { return p.parse_type(); });
  ASSERT_TRUE(ret.ok()) << src.describe(ret.error());
  static const Template t(
      "::core::pin::Pin<Box<dyn ::core::future::Future<Output = $ret> + ::core::marker::Send + 'tamblet>>");
  Vec<uint32_t> out = t.instantiate(src.tree, {{"ret", Fill::node(*ret)}});
  ASSERT_EQ(check_run(src.tree, out), "");
  // A run can be parsed by its first index and the one past its last, without lexing again,
  // because it is contiguous and its groups match inside it.
  auto ty = parse_whole(src.tree, out.front(), out.back() + 1, SpanId::call_site(),
                        [](Parser& p) { return p.parse_type(); });
  ASSERT_TRUE(ty.ok()) << ty.error().message << " in " << render(src.tree, out);
  // Printing the parsed node must give back every token of the run, so the parser dropped none.
  EXPECT_EQ(render_node(src.tree, *ty), render(src.tree, out));
  // The interpolated `[u8; 4]` group is a copy inside the run with its own spans.
  uint32_t bracket = out.front();
  while (src.tree.tok(bracket).kind != TokKind::Open || src.tree.tok(bracket).delim != Delim::Bracket) ++bracket;
  EXPECT_EQ(src.tree.tok(bracket).span, src.span_of("[u8; 4]"));
  // The match has to lie inside the run; pointing at the bracket of the original input would lead
  // a parser out of its range.
  EXPECT_GT(src.tree.tok(bracket).match, bracket);
  EXPECT_LE(src.tree.tok(bracket).match, out.back());
}

TEST(Quote, MissingFillStaysVisible) {
  static const Template t("Output = $ret");
  Tree tree;
  Vec<uint32_t> out = t.instantiate(tree, {});
  // An unfilled hole comes out as the two tokens `$` and `ret` rather than vanishing.
  EXPECT_EQ(render(tree, out), "Output = $ ret");
  EXPECT_NE(t.to_string().find("$ret"), std::string::npos);
}

TEST(Quote, UnbalancedFillIsRepairedNotPropagated) {
  Source src("(a) b");
  static const Template t("{ $x }");
  // The Open of the group without its Close, then a stray Close.
  Vec<uint32_t> out = t.instantiate(src.tree, {{"x", Fill::tokens({0, 1})}});
  // Tokens 0 and 1 are `(` and `a`; the missing `)` is supplied before the template's own `}` so
  // that both groups close in order.
  EXPECT_EQ(check_run(src.tree, out), "");
  EXPECT_EQ(render(src.tree, out), "{ ( a ) }");
  // Token 2 is a `)` with no Open in the fill, and 999999 is past the end of the tree. Both are
  // dropped, leaving only `b`.
  out = t.instantiate(src.tree, {{"x", Fill::tokens({2, 3, 999999})}});
  EXPECT_EQ(check_run(src.tree, out), "");
  EXPECT_EQ(render(src.tree, out), "{ b }");
}

TEST(Quote, TemplateThatDoesNotLexInstantiatesToNothing) {
  Template t("fn (");
  EXPECT_FALSE(t.ok());
  EXPECT_NE(t.to_string().find("unclosed delimiter"), std::string::npos);
  Tree tree;
  // Instantiating a refused template is allowed and gives an empty run, so a caller that needs
  // output has to look at ok() first.
  EXPECT_TRUE(t.instantiate(tree, {}).empty());
}

// Templates hold identifiers, punctuation, lifetimes and groups only; what
// would need a real lexer is refused rather than split into wrong tokens.
TEST(Quote, TextATemplateCannotHoldIsRefused) {
  // Literals, raw identifiers, comments, non-ASCII text and unbalanced delimiters are each
  // covered. `'x'` is refused as a character literal, though `'a` without the closing quote is
  // accepted below as a lifetime.
  const char* const kRefused[] = {
      "f(\"s\")", "x + 1", "r#type", "b'x'", "'x'", "a // note", "a /* note */", "caf\xc3\xa9",
      "{ ) }", "( ]", "fn (",
  };
  for (const char* text : kRefused) {
    Template t(text);
    EXPECT_FALSE(t.ok()) << text;
    Tree tree;
    EXPECT_TRUE(t.instantiate(tree, {}).empty()) << text;
  }
  Template accepted("#[allow(a::b)] fn f<'a>(x: &'a mut T) -> u8 where T: ?Sized {}");
  EXPECT_TRUE(accepted.ok()) << accepted.to_string();
}

TEST(Quote, SharedTemplateIsReentrant) {
  static const Template t("Box<dyn Future<Output = $ret> + Send + 'tamblet>");
  // Each thread has its own Tree and result string, so the template is the one object they share;
  // instantiate must not change it.
  auto work = [](std::string* result) {
    for (int k = 0; k < 200; ++k) {
      Tree tree;
      // The identifier is made directly in the tree, so a fill needs no source text, only a token
      // index in the tree being written to.
      uint32_t ret = tree.new_ident("u8", SpanId::call_site());
      Vec<uint32_t> out = t.instantiate(tree, {{"ret", Fill::ident(ret)}});
      *result = to_std(render(tree, out));
    }
  };
  std::string a, b;
  std::thread ta(work, &a), tb(work, &b);
  // Both results are read only after the joins, when the threads no longer write to them.
  ta.join();
  tb.join();
  EXPECT_EQ(a, "Box < dyn Future < Output = u8 > + Send + 'tamblet >");
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace tamblet
