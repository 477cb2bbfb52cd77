#include "src/lib.h"

#include <gtest/gtest.h>

#include "bridge/encoder.h"
#include "bridge/load.h"
#include "syntax/parser.h"
#include "syntax/print.h"
#include "tests/cpp/flat_stream_support.h"
#include "tests/cpp/test_support.h"

namespace tamblet {
namespace {

using testing::FlatStream;
using testing::Source;
using testing::token_range;

TEST(RenderError, EightTreesWithStartAndEndSpans) {
  Tree tree;
  const SpanId start = SpanId::input(3);
  const SpanId end = SpanId::input(8);
  Vec<uint32_t> out;
  render_error(tree, Error{"expected `;`", start, end, false}, out);
  EXPECT_EQ(render(tree, out), ":: core :: compile_error ! { \"expected `;`\" }");

  struct Expected {
    TokKind kind;
    const char* text;
    Spacing spacing;
    SpanId span;
  };
  const Expected expected[] = {
      {TokKind::Punct, ":", Spacing::Joint, start},
      {TokKind::Punct, ":", Spacing::Alone, start},
      {TokKind::Ident, "core", Spacing::Alone, start},
      {TokKind::Punct, ":", Spacing::Joint, start},
      {TokKind::Punct, ":", Spacing::Alone, start},
      {TokKind::Ident, "compile_error", Spacing::Alone, start},
      {TokKind::Punct, "!", Spacing::Alone, start},
      {TokKind::Open, "", Spacing::Alone, end},
      {TokKind::Literal, "\"expected `;`\"", Spacing::Alone, end},
      {TokKind::Close, "", Spacing::Alone, end},
  };
  ASSERT_EQ(out.size(), std::size(expected));
  for (size_t k = 0; k < out.size(); ++k) {
    const Token& t = tree.tok(out[k]);
    EXPECT_EQ(t.kind, expected[k].kind) << k;
    EXPECT_EQ(tree.text_of(out[k]), expected[k].text) << k;
    if (t.kind == TokKind::Punct) {
      EXPECT_EQ(t.spacing, expected[k].spacing) << k;
    }
    EXPECT_EQ(t.span, expected[k].span) << k;
    EXPECT_FALSE(t.raw) << k;
  }
  EXPECT_EQ(tree.tok(out[7]).delim, Delim::Brace);
  EXPECT_EQ(tree.tok(out[7]).delim_span, end);
  EXPECT_EQ(tree.tok(out[9]).delim_span, end);
  EXPECT_EQ(tree.tok(out[7]).match, out[9]);
}

TEST(RenderError, MessageTextIsTheLiteralsValue) {
  Tree tree;
  Vec<uint32_t> out;
  // The message value holds two quotes and one backslash. In the tree the literal is source text,
  // so it gains outer quotes and a backslash before each of those three characters.
  render_error(tree, Error::at(SpanId::call_site(), "a \"quoted\" \\ path"), out);
  EXPECT_EQ(tree.text_of(out[8]), "\"a \\\"quoted\\\" \\\\ path\"");
  // Across the bridge the host gets the value and escapes it itself.
  EncodedOutput enc;
  // The tree holds nothing but the rendered error, so an empty input stream is enough for
  // encoding.
  ASSERT_TRUE(encode_output(tree, out, tb_stream{}, enc).ok());
  ASSERT_EQ(enc.records.size(), 10u);
  // The ten tokens become ten records, so the literal keeps position 8, the same as in `out`.
  const tb_record& lit = enc.records[8];
  EXPECT_EQ(lit.raw, TB_LITERAL_STRING_VALUE);
  EXPECT_EQ(std::string_view(enc.text.data() + lit.text_off, lit.text_len), "a \"quoted\" \\ path");
}

// Both streams in one tree, as the C entry point lays them out.
struct Invocation {
  Invocation(std::string_view args_text, std::string_view item_text) : args(args_text), item(item_text) {
    FlatStream a = FlatStream::from_tree(args.tree, static_cast<uint32_t>(args.map.size()));
    FlatStream i = FlatStream::from_tree(item.tree, static_cast<uint32_t>(item.map.size()));
    // The arguments are loaded first, so their tokens precede the item's in the shared tree. Both
    // results are dereferenced unchecked, so the test texts must load.
    args_range = *load_stream(tree, a.view(), false);
    item_range = *load_stream(tree, i.view(), true);
  }
  Source args;
  Source item;
  Tree tree;
  TokenRange args_range;
  TokenRange item_range;
};

TEST(Handler, ArgumentErrorIsTheWholeOutput) {
  // Three ways to miss the accepted form: a wrong name, a missing `?`, and a trailing comma after
  // an otherwise valid argument.
  for (const char* bad : {"?Sync", "Send", "?Send,"}) {
    Invocation inv(bad, "trait T {}");
    Vec<uint32_t> out = tamblet(inv.tree, inv.args_range, inv.item_range);
    EXPECT_EQ(render(inv.tree, out), ":: core :: compile_error ! { \"expected #[tamblet] or #[tamblet(?Send)]\" }")
        << bad;
    for (uint32_t i : out) {
      EXPECT_EQ(inv.tree.tok(i).span, SpanId::call_site()) << bad;
      EXPECT_EQ(inv.tree.tok(i).origin, kNoOrigin) << bad;  // nothing of the item
    }
  }
}

// A reserved word where a name must stand: the compiler's parser has
// reported it at that token and reads it on as the name; so does the
// attribute, writing it raw wherever it stands in the output (the user's
// place and the ones the rewrite adds), so that nothing in the output repeats
// the error and the item is still there for its uses. A word that cannot be
// raw (`self`, `Self`, `super`, `crate`), or an item that fails anyway, gives
// what the strict reading gives: nothing after the compiler's own error, or
// the first error that comes before any such word.
TEST(Handler, ErrorTheCompilerReportsItselfIsNotRepeated) {
  struct Case {
    const char* item;
    const char* output;
  };
  const Case cases[] = {
      {"trait T { async fn f<let>(&self); }",
       "trait T { # [ must_use ] # [ allow ( elided_named_lifetimes , clippy :: type_complexity , clippy :: "
       "type_repetition_in_bounds ) ] fn f < 'life0 , 'tamblet , r#let > ( & 'life0 self ) -> :: core :: pin :: "
       "Pin < Box < dyn :: core :: future :: Future < Output = ( ) > + :: core :: marker :: Send + 'tamblet >> "
       "where r#let : 'tamblet + , 'life0 : 'tamblet , Self : 'tamblet ; }"},
      {"trait T { async fn f<self>(&self); }", ""},
      {"trait T { async fn f<let>(&self) -> u8 { 1 + } }", ""},
      {"trait T { async fn f<8>(&self); async fn g<let>(&self); }",
       ":: core :: compile_error ! { \"expected identifier or lifetime\" }"},
      {"trait T { async fn f<8>(&self); }", ":: core :: compile_error ! { \"expected identifier or lifetime\" }"},
  };
  for (const Case& c : cases) {
    Invocation inv("", c.item);
    EXPECT_EQ(render(inv.tree, tamblet(inv.tree, inv.args_range, inv.item_range)), std::string(c.output)) << c.item;
  }
}

TEST(Handler, ItemWithoutAsyncFnComesBackTokenForToken) {
  for (const char* args : {"", "?Send", "? Send"}) {
    Invocation inv(args, "pub trait Store: Sync { fn get(&self, k: &str) -> u8; }");
    Vec<uint32_t> out = tamblet(inv.tree, inv.args_range, inv.item_range);
    // Comparing origins rather than text shows that the very input tokens come back in order; an
    // equal-looking token created by the handler would fail. Origins count from 0 within the item,
    // even when argument tokens sit before it in the tree.
    Vec<uint32_t> origins;
    for (uint32_t i : out) origins.push_back(inv.tree.tok(i).origin);
    EXPECT_EQ(origins, token_range(0, inv.item.size())) << args;
  }
}

// The leftover rules of the whole-stream parse, for a grammar that reads a
// given number of top-level token trees and, optionally, enters the first
// group it meets and reads nothing of it.
Result<int> parse_prefix(Tree& tree, uint32_t end, int trees, bool enter_group) {
  // The callback itself returns success after its loop, so the leftover errors tested below are
  // raised by parse_whole once the callback is done.
  return parse_whole(tree, 0, end, SpanId::call_site(), [&](Parser& p) -> Result<int> {
    NodeId owner = tree.new_node(NodeKind::Verbatim);
    // Running out of input ends the loop quietly, so asking for more trees than exist is no error.
    // The check also comes before the peek, which needs a token to look at.
    for (int k = 0; k < trees && !p.at_end(); ++k) {
      const Token* t = p.peek_tok();
      if (enter_group && t->kind == TokKind::Open) {
        ASSIGN_OR_RETURN(Parser inner, p.open_group(owner, t->delim));
        // Closing a group with unread contents does not stop the parse here. With `(a) [b] c` and
        // two trees, both groups are entered and closed, and the error reported afterwards is
        // still the one at `a`.
        p.close_group(owner, inner);
      } else {
        p.bump_tree_into(owner);
      }
    }
    return 0;
  });
}

TEST(WholeStream, LeftoversAtTopLevelAndInGroups) {
  struct Case {
    const char* text;
    int trees;
    bool enter_group;
    const char* error;  // nullptr: succeeds
    const char* at;     // the span the error points at
  };
  const Case cases[] = {
      {"a b", 2, false, nullptr, nullptr},
      {"a b", 1, false, "unexpected token", "b"},
      {"a (b) c", 1, false, "unexpected token", "("},
      {"(x y)", 1, true, "unexpected token, expected `)`", "x"},
      {"{x y}", 1, true, "unexpected token, expected `}`", "x"},
      {"[x y]", 1, true, "unexpected token, expected `]`", "x"},
      // Only the first group left unread is reported, before top-level leftovers.
      {"(a) [b] c", 2, true, "unexpected token, expected `)`", "a"},
      {"() [b] c", 2, true, "unexpected token, expected `]`", "b"},
      {"() c", 1, true, "unexpected token", "c"},
      {"()", 1, true, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    Source src(c.text);
    Result<int> r = parse_prefix(src.tree, src.size(), c.trees, c.enter_group);
    // The success case leaves the loop body early, since the checks below read an error that
    // exists only on failure.
    if (c.error == nullptr) {
      EXPECT_TRUE(r.ok()) << c.text << ": " << (r.ok() ? "" : r.error().message);
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().message, c.error) << c.text;
    EXPECT_EQ(r.error().start, src.span_of(c.at)) << c.text << ": " << src.describe(r.error());
    // An error covers a single token: for `a (b) c` both ends are the span of `(`, not the range
    // up to `)`.
    EXPECT_EQ(r.error().end, r.error().start) << c.text;
  }
}

TEST(WholeStream, InvisibleGroups) {
  // a ⟦⟧ ⟦ b ⟧ : with `a` read, the empty invisible group is passed over and the
  // first leftover is `b`, found inside the second one.
  Tree tree;
  tree.new_ident("a", SpanId::input(0));
  uint32_t empty = tree.new_open(Delim::None, SpanId::input(1));
  tree.new_close(Delim::None, SpanId::input(1), empty);
  // The tokens are `a` 0, empty group 1 and 2, second group 3 to 5. This opener's index, 3, later
  // serves as an end bound that cuts the second group off.
  uint32_t full = tree.new_open(Delim::None, SpanId::input(2));
  tree.new_ident("b", SpanId::input(3));
  tree.new_close(Delim::None, SpanId::input(2), full);
  const auto end = static_cast<uint32_t>(tree.tokens.size());
  Result<int> r = parse_prefix(tree, end, 1, false);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "unexpected token");
  EXPECT_EQ(r.error().start, SpanId::input(3));

  // Only empty invisible groups left: nothing is left.
  EXPECT_TRUE(parse_prefix(tree, full, 1, false).ok());

  // An invisible group whose contents a sub-parser left unread.
  Tree inner;
  uint32_t open = inner.new_open(Delim::None, SpanId::input(0));
  inner.new_ident("x", SpanId::input(1));
  inner.new_close(Delim::None, SpanId::input(0), open);
  // The bound 3 covers the opener, `x` and the closer. Entering the group without reading it
  // leaves `x` over.
  Result<int> g = parse_prefix(inner, 3, 1, true);
  ASSERT_FALSE(g.ok());
  // Unlike `(x y)`, the message names no expected delimiter, as an invisible group has no closing
  // character to show.
  EXPECT_EQ(g.error().message, "unexpected token");
  EXPECT_EQ(g.error().start, SpanId::input(1));
}

// ---- the C entry point ----

struct Expanded {
  // The output is zeroed by its member initializer before this call fills it, and the destructor
  // releases it, so each Expanded must outlive every read of its records or text.
  Expanded(const tb_stream* args, const tb_stream* item) { status = tamblet_expand(args, item, &out); }
  ~Expanded() { tamblet_free_output(&out); }
  std::string literal_value(uint32_t k) const {
    const tb_record& r = out.records[k];
    // Copies the bytes out, so the string stays valid after the output is freed.
    return std::string(out.text + r.text_off, r.text_len);
  }
  tb_output out{};
  int32_t status = -1;
};

// The records of `::core::compile_error! { "…" }` at the call site.
void expect_compile_error(const tb_output& out, std::string_view message_prefix, const std::string& value) {
  // A failed assertion returns from this helper only; the calling test goes on.
  ASSERT_EQ(out.count, 10u);
  for (uint32_t k = 0; k < out.count; ++k) EXPECT_EQ(out.records[k].span, TB_SPAN_CALL_SITE) << k;
  EXPECT_EQ(out.records[7].kind, TB_OPEN);
  EXPECT_EQ(out.records[8].kind, TB_LITERAL);
  EXPECT_EQ(out.records[8].raw, TB_LITERAL_STRING_VALUE);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(value.rfind(message_prefix, 0), 0u) << value;
}

TEST(Entry, PassesAnUnchangedItemBackAsReuses) {
  Source item("trait T { fn f(&self); }");
  FlatStream flat = FlatStream::from_tree(item.tree, static_cast<uint32_t>(item.map.size()));
  FlatStream args;
  // The argument stream has no tokens but declares the same span count as the item stream.
  args.span_count = flat.span_count;
  tb_stream a = args.view(), i = flat.view();
  Expanded e(&a, &i);
  ASSERT_EQ(e.status, 0);
  // The item has eleven tokens but three top-level trees, and one reuse record stands for a whole
  // tree, so the body group needs no records for its contents.
  ASSERT_EQ(e.out.count, 3u);
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(e.out.records[k].kind, TB_REUSE);
    EXPECT_EQ(e.out.records[k].aux, k);  // `trait`, `T`, the body group
  }
}

TEST(Entry, ArgumentError) {
  Source args_src("?Sync");
  Source item("trait T {}");
  FlatStream a = FlatStream::from_tree(args_src.tree, 10);
  FlatStream i = FlatStream::from_tree(item.tree, 10);
  tb_stream av = a.view(), iv = i.view();
  Expanded e(&av, &iv);
  ASSERT_EQ(e.status, 0);
  expect_compile_error(e.out, "expected #[tamblet] or #[tamblet(?Send)]", e.literal_value(8));
  // The helper checked only a prefix; this pins the complete message.
  EXPECT_EQ(e.literal_value(8), "expected #[tamblet] or #[tamblet(?Send)]");
}

TEST(Entry, MalformedInputAndMissingStreamsAreInternalErrors) {
  FlatStream good;
  good.ident("trait");
  FlatStream bad;
  bad.open(Delim::Paren);  // never closed
  tb_stream g = good.view(), b = bad.view();
  {
    // Each block frees its output before the next expansion starts. The status stays 0 because the
    // failure is delivered as a compile_error in the output.
    Expanded e(&g, &b);
    ASSERT_EQ(e.status, 0);
    expect_compile_error(e.out, "internal error: malformed input stream", e.literal_value(8));
  }
  {
    Expanded e(nullptr, &g);
    ASSERT_EQ(e.status, 0);
    expect_compile_error(e.out, "internal error: ", e.literal_value(8));
  }
  // With no output to write to, the error cannot be delivered as tokens, so this is the case that
  // shows up in the status.
  EXPECT_NE(tamblet_expand(&g, &g, nullptr), 0);
}

TEST(Entry, FreeOutputEmptiesIt) {
  FlatStream none;
  tb_stream v = none.view();
  tb_output out{};
  ASSERT_EQ(tamblet_expand(&v, &v, &out), 0);
  tamblet_free_output(&out);
  // The cleared fields matter to the second call below, which must find no pointer to storage
  // already released.
  EXPECT_EQ(out.records, nullptr);
  EXPECT_EQ(out.count, 0u);
  EXPECT_EQ(out.owner, nullptr);
  tamblet_free_output(&out);  // freeing an empty output is harmless
  tamblet_free_output(nullptr);
}

}  // namespace
}  // namespace tamblet
