/*
 * Checks the round trip between a host's flat token records and a token tree. Text is lexed and
 * flattened, `load_stream` builds a tree from the records, and `encode_output` turns a printed
 * list of token indices back into records, with the same flat view at hand to tell which tokens
 * are still the input's. A test usually edits that list or adds tokens to the tree, then compares
 * the records as text through `describe`. Later tests cover how equal new tokens, groups and
 * stretches are folded into shapes, repeats and runs, and the last two feed both directions broken
 * data and expect an internal error. Token indices and record indices are different numberings,
 * and they drift apart as soon as something collapses.
 */
#include "bridge/encoder.h"
#include "bridge/load.h"

#include <gtest/gtest.h>

#include <functional>

#include "syntax/print.h"
#include "tests/cpp/flat_stream_support.h"
#include "tests/cpp/test_support.h"

namespace tamblet {
namespace {

using testing::FlatStream;
using testing::Source;
using testing::token_range;

// A lexed item as the host would send it, loaded back into a fresh tree.
struct Loaded {
  // A failed load is reported with `EXPECT_TRUE`, since gtest's fatal assertions return from the
  // function and cannot be used in a constructor. The test then goes on with a default `range`, so
  // the first failure shown is the one to read.
  explicit Loaded(std::string_view text) : src(text) {
    flat = FlatStream::from_tree(src.tree, static_cast<uint32_t>(src.map.size()));
    // Loading into an empty tree makes a token's index equal to its record's position, which is
    // why the tests can write input tokens as plain numbers.
    Result<TokenRange> r = load_stream(tree, flat.view(), /*keep_origin=*/true);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    if (r.ok()) range = *r;
  }
  // The input token whose span is the n-th occurrence of `text`.
  uint32_t at(std::string_view text, int n = 0) const { return src.token(text, n); }
  // Encodes against the same flat view that was loaded. It returns a value, so it cannot use
  // `ASSERT_TRUE`; on failure the caller still gets whatever `out` holds. Tests that expect an
  // error call `encode_output` themselves.
  EncodedOutput encode(const Vec<uint32_t>& printed) const {
    EncodedOutput out;
    Status st = encode_output(tree, printed, flat.view(), out);
    EXPECT_TRUE(st.ok()) << (st.ok() ? "" : st.error().message);
    return out;
  }

  // Kept after loading because `at` looks tokens up here; its indices hold for `tree` as well, as
  // both number the same tokens from 0.
  Source src;
  FlatStream flat;
  Tree tree;
  TokenRange range;
};

// "reuse 3", "open ( 7", "ident x", "literal \"v\"" …: one line per record.
std::string describe(const EncodedOutput& out) {
  std::string s;
  for (const tb_record& r : out.records) {
    std::string_view text(out.text.data() + r.text_off, r.text_len);
    // The record's fields change meaning with its kind. `aux` is an input token for REUSE but an
    // earlier record for REPEAT; `text_off` is a slot number for RUN and RUN_REPEAT but a place in
    // the text buffer for an identifier; `match` on RUN_END is the record of its RUN.
    switch (r.kind) {
      case TB_REUSE: s += "reuse " + std::to_string(r.aux); break;
      case TB_REPEAT: s += "repeat " + std::to_string(r.aux); break;
      case TB_RUN: s += "run " + std::to_string(r.text_off); break;
      case TB_RUN_END: s += "end " + std::to_string(r.match); break;
      case TB_RUN_REPEAT: s += "run again " + std::to_string(r.text_off); break;
      case TB_IDENT: s += std::string(r.raw ? "ident r#" : "ident ") + std::string(text); break;
      case TB_PUNCT: s += std::string("punct ") + std::string(text) + (r.spacing ? " joint" : ""); break;
      case TB_LITERAL:
        // A string value carries the characters of the string itself, with no quotes or escapes;
        // another literal carries its source text.
        s += std::string(r.raw == TB_LITERAL_STRING_VALUE ? "string " : "literal ") + std::string(text);
        break;
      case TB_OPEN: s += "open " + std::string(delim_open_text(static_cast<Delim>(r.delim))); break;
      case TB_CLOSE: s += "close " + std::string(delim_close_text(static_cast<Delim>(r.delim))); break;
      // An unknown kind leaves a visible mark, so a comparison fails instead of passing over the
      // record.
      default: s += "?"; break;
    }
    s += "\n";
  }
  return s;
}

TEST(Bridge, LoadKeepsEveryTokenAndItsOrigin) {
  Loaded in("pub trait r#T<'a>: Send { fn f(x: u8) -> &'a str { \"s\" } }");
  // Fatal, because the loop below indexes both trees with the same `i`.
  ASSERT_EQ(in.tree.tokens.size(), in.src.tree.tokens.size());
  for (uint32_t i = 0; i < in.tree.tokens.size(); ++i) {
    const Token& a = in.tree.tok(i);
    const Token& b = in.src.tree.tok(i);
    EXPECT_EQ(a.kind, b.kind) << i;
    EXPECT_EQ(in.tree.text_of(i), in.src.tree.text_of(i)) << i;
    EXPECT_EQ(a.span, b.span) << i;
    EXPECT_EQ(a.delim_span, b.delim_span) << i;
    EXPECT_EQ(a.spacing, b.spacing) << i;
    EXPECT_EQ(a.raw, b.raw) << i;
    EXPECT_EQ(a.match, b.match) << i;
    // The origin ties a token to its input record. With `keep_origin` set and a tree that started
    // empty it is the token's own index.
    EXPECT_EQ(a.origin, i);
  }
  EXPECT_EQ(render(in.tree, token_range(in.range.begin, in.range.end)), in.src.render());
}

TEST(Bridge, UnchangedTopLevelTreesComeBackAsOneReuseEach) {
  Loaded in("trait T { fn f(&self) -> u8; } ;");
  // One REUSE naming an opening delimiter stands for its whole group, so `reuse 2` covers
  // everything up to the matching brace. Occurrences count from 0: `at(";", 1)` is the `;` after
  // the group, as the first one ends the method inside it.
  EncodedOutput out = in.encode(token_range(in.range.begin, in.range.end));
  // `trait`, `T`, the whole brace group, `;`.
  EXPECT_EQ(describe(out), "reuse 0\nreuse 1\nreuse 2\nreuse " +
                               std::to_string(in.at(";", 1)) + "\n");
  // Reused tokens are named by index alone, so they put nothing in the text buffer.
  EXPECT_TRUE(out.text.empty());
}

TEST(Bridge, OneChangedTokenRebuildsOnlyTheGroupsAroundIt) {
  Loaded in("f ( a [ b ] { c } z )");
  Vec<uint32_t> printed = token_range(in.range.begin, in.range.end);
  uint32_t z = in.at("z");
  // The new identifier goes to the end of the tree. Only the printed list is edited, so the input
  // token `z` stays as it was.
  uint32_t renamed = in.tree.new_ident("y", SpanId::call_site());
  for (uint32_t& i : printed) {
    if (i == z) i = renamed;
  }
  EncodedOutput out = in.encode(printed);
  // The input is numbered f 0, `(` 1, a 2, `[` 3, b 4, `]` 5, `{` 6, c 7, `}` 8, z 9, `)` 10.
  // Replacing 9 breaks up the group at 1, while the untouched groups at 3 and 6 still take one
  // record each.
  EXPECT_EQ(describe(out), "reuse 0\nopen (\nreuse 2\nreuse 3\nreuse 6\nident y\nclose )\n");
  // The rebuilt group keeps its own spans; the new token has the call site.
  const tb_record& open = out.records[1];
  EXPECT_EQ(open.span, in.tree.tok(1).span.raw);
  EXPECT_EQ(open.aux, in.tree.tok(1).delim_span.raw);
  // Partners are record positions, not token indices: the closing parenthesis is token 10 but
  // record 6.
  EXPECT_EQ(open.match, 6u);
  EXPECT_EQ(out.records[6].match, 1u);
  EXPECT_EQ(out.records[5].span, SpanId::call_site().raw);
}

TEST(Bridge, GroupsCollapseOnlyWhenTheirContentsAreExactlyTheInputs) {
  struct Case {
    const char* name;
    // Takes the whole `Loaded` because some cases add tokens to its tree before they build the
    // list.
    std::function<Vec<uint32_t>(Loaded&)> print;
    const char* expected;
  };
  // Input: `( a b ) ( )`: Open 0, a 1, b 2, Close 3, Open 4, Close 5.
  const Case cases[] = {
      {"empty group", [](Loaded&) { return Vec<uint32_t>{4, 5}; }, "reuse 4\n"},
      {"reordered", [](Loaded&) { return Vec<uint32_t>{0, 2, 1, 3}; },
       "open (\nreuse 2\nreuse 1\nclose )\n"},
      {"token dropped", [](Loaded&) { return Vec<uint32_t>{0, 1, 3}; },
       "open (\nreuse 1\nclose )\n"},
      {"token repeated", [](Loaded&) { return Vec<uint32_t>{0, 1, 1, 2, 3}; },
       "open (\nreuse 1\nreuse 1\nreuse 2\nclose )\n"},
      {"contents of another group",
       [](Loaded&) { return Vec<uint32_t>{4, 1, 2, 5}; }, "open (\nreuse 1\nreuse 2\nclose )\n"},
      {"contents moved out", [](Loaded&) { return Vec<uint32_t>{1, 2, 4, 5}; },
       "reuse 1\nreuse 2\nreuse 4\n"},
      {"token copied with a new span",
       [](Loaded& in) {
         uint32_t copy = in.tree.copy_token(1);
         // Only the span differs from token 1. The copy must come out as a new identifier, or the
         // host would give it the old span.
         in.tree.tokens[copy].span = SpanId::mixed_site();
         return Vec<uint32_t>{0, copy, 2, 3};
       },
       "open (\nident a\nreuse 2\nclose )\n"},
      {"unchanged copy",
       [](Loaded& in) { return Vec<uint32_t>{0, in.tree.copy_token(1), 2, 3}; }, "reuse 0\n"},
      {"token given another input token's text",
       [](Loaded& in) {
         uint32_t copy = in.tree.copy_token(1);
         // Both texts are one byte long, so moving the offset alone makes the copy read `b`. A
         // check that trusted the token's origin would wrongly print `reuse 0`.
         in.tree.tokens[copy].text_off = in.tree.tok(2).text_off;
         return Vec<uint32_t>{0, copy, 2, 3};
       },
       "open (\nident b\nreuse 2\nclose )\n"},
      {"token's text equal but stored elsewhere",
       [](Loaded& in) {
         uint32_t copy = in.tree.copy_token(1);
         // The offset is taken before the append, so it points at the `a` added on the next line.
         // The group still collapses, which shows that texts are compared by content and not by
         // position.
         in.tree.tokens[copy].text_off = static_cast<uint32_t>(in.tree.text.size());
         in.tree.text += "a";
         return Vec<uint32_t>{0, copy, 2, 3};
       },
       "reuse 0\n"},
      {"group copied whole",
       [](Loaded& in) {
         Vec<uint32_t> copy;
         for (uint32_t i = 0; i < 4; ++i) copy.push_back(in.tree.copy_token(i));
         // Pairs the copied delimiters with each other, since the printed list holds the copies
         // and not tokens 0 and 3.
         in.tree.tokens[copy[0]].match = copy[3];
         in.tree.tokens[copy[3]].match = copy[0];
         return copy;
       },
       "reuse 0\n"},
      {"new group around old tokens",
       [](Loaded& in) {
         // The opening token has to exist first, as `new_close` takes its index. These delimiters
         // are not the input's, so the group cannot become `reuse 0` although it holds exactly the
         // same tokens.
         uint32_t o = in.tree.new_open(Delim::Paren, SpanId::call_site());
         uint32_t c = in.tree.new_close(Delim::Paren, SpanId::call_site(), o);
         return Vec<uint32_t>{o, 1, 2, c};
       },
       "open (\nreuse 1\nreuse 2\nclose )\n"},
  };
  for (const Case& c : cases) {
    // Loaded afresh for every case, because the cases above change the tree and its text.
    Loaded in("( a b ) ( )");
    EXPECT_EQ(describe(in.encode(c.print(in))), c.expected) << c.name;
  }
}

TEST(Bridge, DeepNestingIsHandledWithoutRecursion) {
  FlatStream flat;
  // Deep enough that a function calling itself once per level would be likely to exhaust the
  // stack.
  constexpr int kDepth = 200000;
  for (int i = 0; i < kDepth; ++i) flat.open(Delim::Paren);
  flat.ident("x");
  for (int i = 0; i < kDepth; ++i) flat.close();
  Tree tree;
  Result<TokenRange> range = load_stream(tree, flat.view(), true);
  ASSERT_TRUE(range.ok());
  Vec<uint32_t> printed = token_range(range->begin, range->end);
  EncodedOutput out;
  ASSERT_TRUE(encode_output(tree, printed, flat.view(), out).ok());
  EXPECT_EQ(describe(out), "reuse 0\n");

  // Change the innermost token: every group is rebuilt, still iteratively.
  printed[kDepth] = tree.new_ident("y", SpanId::call_site());
  // Encodes into the same `out` that held one record. The expected size is exactly 200 000 opens,
  // 1 identifier and 200 000 closes, or 400 001, so the earlier contents must not survive.
  ASSERT_TRUE(encode_output(tree, printed, flat.view(), out).ok());
  EXPECT_EQ(out.records.size(), 2u * kDepth + 1);
  // The first group closes at the last record, 400 000.
  EXPECT_EQ(out.records[0].match, 2u * kDepth);
}

TEST(Bridge, InvisibleGroupsAndRawIdentifiersRoundTrip) {
  FlatStream flat;
  flat.open(Delim::None);
  flat.literal("1");
  flat.punct('+');
  flat.literal("2");
  flat.close();
  flat.ident("type", /*raw=*/true);
  flat.punct('\'', Spacing::Joint);
  flat.ident("a");
  Tree tree;
  Result<TokenRange> range = load_stream(tree, flat.view(), true);
  ASSERT_TRUE(range.ok());
  EXPECT_EQ(tree.tok(0).delim, Delim::None);
  EXPECT_TRUE(tree.tok(5).raw);
  // The text leaves out the `r#`; rawness lives in the flag alone, and `describe` puts the prefix
  // back.
  EXPECT_EQ(tree.text_of(5), "type");
  EXPECT_EQ(tree.tok(6).spacing, Spacing::Joint);
  EncodedOutput out;
  ASSERT_TRUE(encode_output(tree, token_range(range->begin, range->end), flat.view(), out).ok());
  EXPECT_EQ(describe(out), "reuse 0\nreuse 5\nreuse 6\nreuse 7\n");

  // Rebuilt, they keep their delimiter, rawness and spacing.
  Vec<uint32_t> printed{tree.new_open(Delim::None, SpanId::call_site()), 1, 2, 3};
  // `printed[0]` is the new invisible opening token, which the new closing token needs as its
  // partner.
  printed.push_back(tree.new_close(Delim::None, SpanId::call_site(), printed[0]));
  printed.push_back(tree.new_ident("type", SpanId::call_site(), /*raw=*/true));
  printed.push_back(tree.new_punct('\'', Spacing::Joint, SpanId::call_site()));
  ASSERT_TRUE(encode_output(tree, printed, flat.view(), out).ok());
  // An invisible delimiter has no text, hence the space left at the end of `open ` and `close `.
  EXPECT_EQ(describe(out), "open \nreuse 1\nreuse 2\nreuse 3\nclose \nident r#type\npunct ' joint\n");
  EXPECT_EQ(out.records[0].delim, TB_NONE);
}

TEST(Bridge, NewLiteralsAndDerivedSpans) {
  Loaded in("x");
  Tree& t = in.tree;
  SpanId loc = t.resolved_at(SpanId::input(0), SpanId::mixed_site());
  // Derives a span from one that is itself derived, so the second entry has to refer to the first.
  SpanId twice = t.resolved_at(loc, SpanId::call_site());
  Vec<uint32_t> printed{
      t.new_string_literal("say \"hi\"\\\nbye", loc),
      t.new_literal("\"tab\\t\"", twice),
      t.new_literal("1u8", SpanId::call_site()),
      t.new_ident("__self", twice),
  };
  EncodedOutput out = in.encode(printed);
  // The first literal was made from a value and keeps its quotes, backslash and line break as they
  // are. The second was made from source text with an escape in it, so it stays a literal with
  // `\t` written out.
  EXPECT_EQ(describe(out),
            "string say \"hi\"\\\nbye\nliteral \"tab\\t\"\nliteral 1u8\nident __self\n");
  ASSERT_EQ(out.derivations.size(), 2u);
  EXPECT_EQ(out.derivations[0].location, SpanId::input(0).raw);
  EXPECT_EQ(out.derivations[0].resolution, SpanId::mixed_site().raw);
  // The chain is not flattened: the second derivation names `loc`, not the input span under it, so
  // a reader of the table needs the first entry before the second.
  EXPECT_EQ(out.derivations[1].location, loc.raw);
  EXPECT_EQ(out.records[0].span, loc.raw);
  EXPECT_EQ(out.records[3].span, twice.raw);
}

TEST(Bridge, EqualNewTokensShareOneShapeAndOneTextSlice) {
  Loaded in("x");
  Tree& t = in.tree;
  const SpanId cs = SpanId::call_site();
  const SpanId x = SpanId::input(0);
  Vec<uint32_t> printed{
      t.new_ident("core", cs),                  // 0: shape 0
      t.new_punct(':', Spacing::Joint, cs),     // 1: shape 1
      t.new_punct(':', Spacing::Alone, cs),     // 2: shape 2 (spacing differs)
      t.new_ident("core", cs),                  // 3: shape 0 again
      t.new_ident("core", x),                   // 4: shape 3 (span differs)
      t.new_ident("core", cs, /*raw=*/true),    // 5: shape 4 (raw differs)
      t.new_punct(':', Spacing::Joint, cs),     // 6: shape 1 again
      t.new_string_literal("v", cs),            // 7: shape 5
      t.new_literal("\"v\"", cs),               // 8: the same string value: shape 5
      t.new_literal("1u8", cs),                 // 9: shape 6
      t.new_ident("cor", cs),                   // 10: shape 7 (text differs)
  };
  // Eleven tokens give eight shapes but seven text slices: shape 3 borrows the text of shape 0,
  // while the raw `core` gets a slice of its own despite the equal letters.
  EncodedOutput out = in.encode(printed);
  ASSERT_EQ(out.records.size(), printed.size());
  const uint32_t expected[] = {0, 1, 2, 0, 3, 4, 1, 5, 5, 6, 7};
  // For these new tokens `aux` is the shape number, counted in order of first use; equal numbers
  // mean that kind, text, span, rawness and spacing agree.
  for (size_t i = 0; i < printed.size(); ++i) EXPECT_EQ(out.records[i].aux, expected[i]) << i;
  EXPECT_EQ(out.records[3].text_off, out.records[0].text_off);
  EXPECT_EQ(out.records[6].text_off, out.records[1].text_off);
  // A shape equal to an earlier one but for the span names it as its twin
  // and shares its text; a raw flag or a spacing of its own makes no twin.
  const uint32_t twins[] = {kNoIndex, kNoIndex, kNoIndex, kNoIndex, 0, kNoIndex, kNoIndex, kNoIndex, kNoIndex,
                            kNoIndex, kNoIndex};
  // On OPEN and CLOSE `match` is the partner's record, but on these tokens it names the twin or is
  // `kNoIndex`. Only record 4, `core` at an input span, has one.
  for (size_t i = 0; i < printed.size(); ++i) EXPECT_EQ(out.records[i].match, twins[i]) << i;
  EXPECT_EQ(out.records[4].text_off, out.records[0].text_off);
  // One text slice per shape without a twin, in order of first use.
  EXPECT_EQ(out.text, "core::corev1u8cor");
  EXPECT_EQ(describe(out),
            "ident core\npunct : joint\npunct :\nident core\nident core\nident r#core\n"
            "punct : joint\nstring v\nstring v\nliteral 1u8\nident cor\n");
}

TEST(Bridge, ShapesStayDistinctPastTheTableGrowing) {
  Loaded in("x");
  Tree& t = in.tree;
  Vec<uint32_t> printed;
  for (int round = 0; round < 2; ++round) {
    // The second round makes new tokens with the names of the first, so a shape found again must
    // be found by its contents.
    for (int i = 0; i < 500; ++i) printed.push_back(t.new_ident("n" + std::to_string(i), SpanId::call_site()));
  }
  EncodedOutput out = in.encode(printed);
  // One record for each token: the two rounds follow each other without a break, and a repetition
  // within one stretch is not folded into a run.
  ASSERT_EQ(out.records.size(), 1000u);
  for (uint32_t i = 0; i < 500; ++i) {
    EXPECT_EQ(out.records[i].aux, i);
    EXPECT_EQ(out.records[500 + i].aux, i);
  }
}

// `[ a ( b ) ]` as new tokens: a bracket group holding `a` and a paren group.
Vec<uint32_t> new_nested(Tree& t, SpanId span, std::string_view inner) {
  // Tokens are made in printing order, so elements 2 to 4 of the result are the inner group; a
  // caller can cut them out as a balanced group.
  uint32_t ob = t.new_open(Delim::Bracket, span);
  uint32_t a = t.new_ident("a", span);
  uint32_t op = t.new_open(Delim::Paren, span);
  uint32_t b = t.new_ident(inner, span);
  uint32_t cp = t.new_close(Delim::Paren, span, op);
  uint32_t cb = t.new_close(Delim::Bracket, span, ob);
  return {ob, a, op, b, cp, cb};
}

TEST(Bridge, AGroupEqualToAnEarlierOneIsOneRepeat) {
  Loaded in("x ( y )");
  Tree& t = in.tree;
  const SpanId cs = SpanId::call_site();
  Vec<uint32_t> printed = new_nested(t, cs, "b");  // records 0-5
  for (uint32_t i : new_nested(t, cs, "b")) printed.push_back(i);  // equal: one repeat of 0
  // The inner group alone, equal to the one at record 2.
  Vec<uint32_t> inner = new_nested(t, cs, "b");
  // The end of the range is exclusive: elements 2, 3 and 4, that is the opening parenthesis, `b`
  // and the closing one.
  printed.insert(printed.end(), inner.begin() + 2, inner.begin() + 5);
  // A different innermost token makes both the inner and the outer group new, so neither may
  // become a repeat.
  for (uint32_t i : new_nested(t, cs, "c")) printed.push_back(i);  // inner text differs
  for (uint32_t i : new_nested(t, SpanId::input(0), "b")) printed.push_back(i);  // spans differ
  EncodedOutput out = in.encode(printed);
  EXPECT_EQ(describe(out),
            "open [\nident a\nopen (\nident b\nclose )\nclose ]\n"
            "repeat 0\n"
            "repeat 2\n"
            "open [\nident a\nopen (\nident c\nclose )\nclose ]\n"
            "open [\nident a\nopen (\nident b\nclose )\nclose ]\n");
  // The groups repeated later are marked with their keep slots, in the order
  // of their first repeat (the inner group's came first, inside the second
  // outer group); the repeats carry the same slots.
  EXPECT_EQ(out.records[2].raw, 1);
  EXPECT_EQ(out.records[2].text_off, 0u);
  EXPECT_EQ(out.records[0].raw, 1);
  EXPECT_EQ(out.records[0].text_off, 1u);
  // A repeat names its group in two ways: record 6 has the first copy's record, 0, in `aux` and
  // its keep slot, 1, in `text_off`. The two numbers need not agree.
  EXPECT_EQ(out.records[6].text_off, 1u);
  EXPECT_EQ(out.records[7].text_off, 0u);
  // The group with `c` never comes again, so it is not marked to be kept.
  EXPECT_EQ(out.records[8].raw, 0);
  // The partners point into the final records.
  EXPECT_EQ(out.records[8].match, 13u);
  // This opening parenthesis is the 18th token printed but record 10, since the groups before it
  // shrank to two repeats. Partners set before that shrinking would point past their group.
  EXPECT_EQ(out.records[10].match, 12u);
}

TEST(Bridge, ATokenPrintedAgainKeepsItsRecordEvenWhenItsFirstGroupCollapsed) {
  Loaded in("x");
  Tree& t = in.tree;
  const SpanId cs = SpanId::call_site();
  uint32_t o1 = t.new_open(Delim::Bracket, cs);
  uint32_t a = t.new_ident("a", cs);
  uint32_t c1 = t.new_close(Delim::Bracket, cs, o1);
  uint32_t o2 = t.new_open(Delim::Bracket, cs);
  uint32_t b = t.new_ident("a", cs);  // equal to `a`, another token
  uint32_t c2 = t.new_close(Delim::Bracket, cs, o2);
  // The second group collapses into a REPEAT; `b` and `a` then come again.
  EncodedOutput out = in.encode({o1, a, c1, o2, b, c2, b, a, b});
  EXPECT_EQ(describe(out), "open [\nident a\nclose ]\nrepeat 0\nident a\nident a\nident a\n");
  // `b` was first printed inside the group whose records gave way to the REPEAT, so a record
  // position remembered for it would be stale. Its later copies must still carry the shape, text
  // and span of record 1.
  for (size_t k = 4; k < 7; ++k) {
    EXPECT_EQ(out.records[k].aux, out.records[1].aux) << k;
    EXPECT_EQ(out.records[k].text_off, out.records[1].text_off) << k;
    EXPECT_EQ(out.records[k].span, cs.raw) << k;
  }
}

TEST(Bridge, RepeatsCountReusedInputAndDelimiters) {
  // Input: Open 0, y 1, Close 2, z 3.
  Loaded in("( y ) z");
  Tree& t = in.tree;
  const SpanId cs = SpanId::call_site();
  auto group = [&](Delim d, Vec<uint32_t> inside) {
    uint32_t o = t.new_open(d, cs);
    Vec<uint32_t> seq{o};
    seq.insert(seq.end(), inside.begin(), inside.end());
    seq.push_back(t.new_close(d, cs, o));
    return seq;
  };
  Vec<uint32_t> printed;
  // The third group differs from the first only in its delimiter and the fourth only in its
  // shorter contents; either one taken for a repeat would change the output.
  for (auto seq : {group(Delim::Brace, {3, 0, 1, 2}), group(Delim::Brace, {3, 0, 1, 2}),
                   group(Delim::Paren, {3, 0, 1, 2}), group(Delim::Brace, {3})}) {
    printed.insert(printed.end(), seq.begin(), seq.end());
  }
  EncodedOutput out = in.encode(printed);
  EXPECT_EQ(describe(out),
            "open {\nreuse 3\nreuse 0\nclose }\n"
            "repeat 0\n"
            "open (\nreuse 3\nreuse 0\nclose )\n"
            "open {\nreuse 3\nclose }\n");
}

TEST(Bridge, AStretchOfCallSiteTokensThatComesAgainIsOneRun) {
  // Input: a 0, Open 1, b 2, Close 3, `'` 4 (joint), c 5.
  Loaded in("a ( b ) 'c");
  Tree& t = in.tree;
  const SpanId cs = SpanId::call_site();
  // `: : x + y` at the call site, the first `:` joint.
  auto stretch = [&](std::string_view last) {
    // Every call makes new tokens, so two stretches can be equal only by content, never by index.
    return Vec<uint32_t>{t.new_punct(':', Spacing::Joint, cs), t.new_punct(':', Spacing::Alone, cs),
                                 t.new_ident("x", cs), t.new_punct('+', Spacing::Alone, cs),
                                 t.new_ident(last, cs)};
  };
  auto add = [](Vec<uint32_t>& to, const Vec<uint32_t>& seq) {
    to.insert(to.end(), seq.begin(), seq.end());
  };
  // Input tokens bound a stretch: token 0 here and the group 1 to 3 below split the new tokens
  // into pieces that are compared whole.
  Vec<uint32_t> printed{0};
  add(printed, stretch("y"));  // first: kept as run 0
  printed.push_back(1);        // the input group ( b ), whole, between the stretches
  printed.push_back(2);
  printed.push_back(3);
  add(printed, stretch("y"));  // equal: one run repeat
  printed.push_back(0);
  // Shares its first four tokens with run 0 but is written out in full, as a stretch is not
  // matched in part.
  add(printed, stretch("z"));  // another last token: once, no run
  // The braces are call-site tokens too, yet the stretch between them is matched on its own and
  // becomes record 17.
  const uint32_t o = t.new_open(Delim::Brace, cs);
  printed.push_back(o);
  add(printed, stretch("y"));  // equal, inside a new group
  printed.push_back(t.new_close(Delim::Brace, cs, o));
  EncodedOutput out = in.encode(printed);
  EXPECT_EQ(describe(out),
            "reuse 0\n"
            "run 0\npunct : joint\npunct :\nident x\npunct +\nident y\nend 1\n"
            "reuse 1\n"
            "run again 0\n"
            "reuse 0\n"
            "punct : joint\npunct :\nident x\npunct +\nident z\n"
            "open {\nrun again 0\nclose }\n");
  // RUN and RUN_END point at each other: the run opens at record 1, holds records 2 to 6 and ends
  // at 7.
  EXPECT_EQ(out.records[1].match, 7u);
  // The repeat's `aux` is the record where the run began, while `describe` prints its slot, 0,
  // from `text_off`.
  EXPECT_EQ(out.records[9].aux, 1u);
  // The group's partners point into the final records.
  EXPECT_EQ(out.records[16].match, 18u);
  EXPECT_EQ(out.records[18].match, 16u);
}

TEST(Bridge, ARunNeverStartsAfterNorEndsWithAJointPunctuation) {
  // Input: `'` 0 (joint), c 1.
  Loaded in("'c");
  Tree& t = in.tree;
  const SpanId cs = SpanId::call_site();
  // `x y z w v '` with the last `'` joint, after the reused joint `'`.
  auto stretch = [&] {
    // In Rust a joint `'` and the identifier after it make one lifetime, so a run boundary between
    // the two would split it. The stretch puts such a pair across both of its ends.
    return Vec<uint32_t>{t.new_ident("x", cs), t.new_ident("y", cs), t.new_ident("z", cs),
                                 t.new_ident("w", cs), t.new_ident("v", cs),
                                 t.new_punct('\'', Spacing::Joint, cs)};
  };
  Vec<uint32_t> printed;
  for (int round = 0; round < 2; ++round) {
    printed.push_back(0);
    for (uint32_t i : stretch()) printed.push_back(i);
    printed.push_back(1);
  }
  EncodedOutput out = in.encode(printed);
  // `x` stays with the joint `'` before it, the trailing `'` with the `c`
  // after it; `y z w v` is the run.
  EXPECT_EQ(describe(out),
            "reuse 0\nident x\nrun 0\nident y\nident z\nident w\nident v\nend 2\npunct ' joint\nreuse 1\n"
            "reuse 0\nident x\nrun again 0\npunct ' joint\nreuse 1\n");
}

TEST(Bridge, ARepeatedGroupBelongsToTheRunAroundIt) {
  Loaded in("q");
  Tree& t = in.tree;
  const SpanId cs = SpanId::call_site();
  // `x y [ a b c d ] z`, all new at the call site: the group is repeated, so
  // its first copy is part of the first run, with a run of its own inside.
  auto method = [&] {
    uint32_t o = t.new_open(Delim::Bracket, cs);
    Vec<uint32_t> seq{t.new_ident("x", cs), t.new_ident("y", cs), o};
    for (const char* name : {"a", "b", "c", "d"}) seq.push_back(t.new_ident(name, cs));
    seq.push_back(t.new_close(Delim::Bracket, cs, o));
    seq.push_back(t.new_ident("z", cs));
    return seq;
  };
  Vec<uint32_t> printed;
  for (int round = 0; round < 2; ++round) {
    for (uint32_t i : method()) printed.push_back(i);
    // Keeps the two rounds apart; without a token of the input between them they would form a
    // single stretch.
    printed.push_back(0);  // the input `q` between the two
  }
  // `a b c d` once more at the top level: a repeat of the run inside the group.
  for (const char* name : {"a", "b", "c", "d"}) printed.push_back(t.new_ident(name, cs));
  EncodedOutput out = in.encode(printed);
  // The second copy of the bracket group has no record of its own, because `run again 0` covers
  // it. The inner run exists for the sake of the last `a b c d`, which matches the group's
  // contents without its brackets.
  EXPECT_EQ(describe(out),
            "run 0\nident x\nident y\nopen [\n"
            "run 1\nident a\nident b\nident c\nident d\nend 4\n"
            "close ]\nident z\nend 0\n"
            "reuse 0\n"
            "run again 0\n"
            "reuse 0\n"
            "run again 1\n");
  EXPECT_EQ(out.records[3].match, 10u);
  EXPECT_EQ(out.records[10].match, 3u);
  // The runs nest like groups: the outer spans records 0 to 12, and the inner, 4 to 9, lies wholly
  // within the brackets at 3 and 10.
  EXPECT_EQ(out.records[0].match, 12u);
  EXPECT_EQ(out.records[4].match, 9u);
  EXPECT_EQ(out.records[16].aux, 4u);
}

TEST(Bridge, MalformedInputIsAnInternalError) {
  struct Case {
    const char* name;
    // Some cases change two fields to leave a single fault: the long punctuation also moves to
    // offset 0 so that its two bytes lie inside the buffer, and the bad delimiter is set on both
    // ends so that the pair still agrees.
    std::function<void(FlatStream&)> damage;
  };
  // Input before damage: `a ( b ) ;` = a 0, Open 1, b 2, Close 3, `;` 4.
  const Case cases[] = {
      {"text past the buffer", [](FlatStream& s) { s.records[0].text_len = 100; }},
      {"text offset past the buffer", [](FlatStream& s) { s.records[0].text_off = 0xFFFFFFF0u; }},
      {"span out of range", [](FlatStream& s) { s.records[2].span = s.span_count; }},
      {"delimiter span out of range", [](FlatStream& s) { s.records[3].aux = 0x7FFFFFFF; }},
      {"unknown kind", [](FlatStream& s) { s.records[0].kind = 9; }},
      {"reuse in the input", [](FlatStream& s) { s.records[0].kind = TB_REUSE; }},
      {"empty identifier", [](FlatStream& s) { s.records[0].text_len = 0; }},
      {"long punctuation", [](FlatStream& s) { s.records[4].text_len = 2; s.records[4].text_off = 0; }},
      {"bad spacing", [](FlatStream& s) { s.records[4].spacing = 2; }},
      {"bad delimiter", [](FlatStream& s) { s.records[1].delim = 4; s.records[3].delim = 4; }},
      {"mismatched delimiters", [](FlatStream& s) { s.records[3].delim = TB_BRACE; }},
      {"open matching itself", [](FlatStream& s) { s.records[1].match = 1; }},
      {"open matching past the end", [](FlatStream& s) { s.records[1].match = 50; }},
      {"close of another open", [](FlatStream& s) { s.records[3].match = 0; }},
      {"close without open", [](FlatStream& s) { s.records[4].kind = TB_CLOSE; s.records[4].match = 1; }},
      {"unclosed group", [](FlatStream& s) { s.records[3].kind = TB_IDENT; s.records[3].text_len = 1; }},
      {"records missing", [](FlatStream&) {}},
  };
  for (const Case& c : cases) {
    FlatStream s;
    s.ident("a");
    s.open(Delim::Paren);
    s.ident("b");
    s.close();
    s.punct(';');
    c.damage(s);
    tb_stream view = s.view();
    // A null array cannot be made by changing the records, so this case clears the pointer in the
    // view and leaves the rest of the view as it was.
    if (std::string_view(c.name) == "records missing") view.records = nullptr;
    Tree tree;
    Result<TokenRange> r = load_stream(tree, view, true);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_TRUE(r.error().message.starts_with("internal error: ")) << r.error().message;
    // The error sits at the call site whichever record is damaged, as an input span may itself be
    // the broken part.
    EXPECT_EQ(r.error().start, SpanId::call_site()) << c.name;
  }
}

TEST(Bridge, OutputTheHostCannotRebuildIsAnInternalError) {
  struct Case {
    const char* name;
    std::function<Vec<uint32_t>(Tree&)> print;
  };
  // The input `( )` is Open 0, Close 1, so `{1}` and `{0}` are lone halves of a group, and the
  // mismatched case closes a new brace with the input's parenthesis.
  const Case cases[] = {
      {"close without open", [](Tree&) { return Vec<uint32_t>{1}; }},
      {"open without close", [](Tree&) { return Vec<uint32_t>{0}; }},
      {"token index out of range", [](Tree&) { return Vec<uint32_t>{99}; }},
      {"input span out of range",
       [](Tree& t) { return Vec<uint32_t>{t.new_ident("x", SpanId::input(1000))}; }},
      {"derived span out of range",
       [](Tree& t) { return Vec<uint32_t>{t.new_ident("x", SpanId::derived(0))}; }},
      {"mismatched delimiters",
       [](Tree& t) {
         uint32_t o = t.new_open(Delim::Brace, SpanId::call_site());
         return Vec<uint32_t>{o, 1};
       }},
      {"empty identifier", [](Tree& t) { return Vec<uint32_t>{t.new_ident("", SpanId::call_site())}; }},
  };
  for (const Case& c : cases) {
    // A fresh tree has no derivations yet, which is what puts `SpanId::derived(0)` out of range.
    Loaded in("( )");
    EncodedOutput out;
    // Calls the encoder directly, since `Loaded::encode` would count the expected error as a test
    // failure.
    Status st = encode_output(in.tree, c.print(in.tree), in.flat.view(), out);
    ASSERT_FALSE(st.ok()) << c.name;
    EXPECT_TRUE(st.error().message.starts_with("internal error: ")) << st.error().message;
  }
}

}  // namespace
}  // namespace tamblet
