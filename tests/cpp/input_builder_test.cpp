/*
 * Drives the C builder interface with lexed tokens and compares the resulting records with the
 * tree they came from. The argument stream is fed first, then tamblet_builder_next_stream()
 * switches to the item stream, and tamblet_builder_streams() hands out both. The finished streams
 * then go through load_stream(). A second test makes wrong calls and expects the failure to show
 * up when the streams are requested.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "bridge/encoder.h"
#include "bridge/load.h"
#include "tamblet_abi.h"
#include "tests/cpp/test_support.h"

namespace tamblet {
namespace {

using testing::Source;

// Frees the builder on every way out of a test, including the early return of a failed ASSERT.
struct BuilderDeleter {
  void operator()(tb_builder* b) const { tamblet_builder_free(b); }
};
using Builder = std::unique_ptr<tb_builder, BuilderDeleter>;

// Feeds the lexed tokens of `text` to the builder as the host would: text in
// two pieces for identifiers and literals (the host writes them through a
// formatter that may split them), `r#` included for raw identifiers.
void feed(tb_builder* b, const Tree& tree) {
  for (uint32_t i = 0; i < tree.tokens.size(); ++i) {
    const Token& t = tree.tok(i);
    std::string text(tree.text_of(i));
    switch (t.kind) {
      case TokKind::Ident:
      case TokKind::Literal: {
        if (t.raw) text = "r#" + text;
        // A one-byte text gives half = 0, so the first piece is empty; the split may also fall
        // inside a multi-byte character.
        size_t half = text.size() / 2;
        tamblet_builder_text(b, text.data(), half);
        tamblet_builder_text(b, text.data() + half, text.size() - half);
        if (t.kind == TokKind::Ident) {
          tamblet_builder_ident(b);
        } else {
          tamblet_builder_literal(b);
        }
        break;
      }
      case TokKind::Punct:
        // The cast to unsigned char keeps a byte above 0x7F from being sign-extended when `char`
        // is signed.
        tamblet_builder_punct(b, static_cast<unsigned char>(text[0]), static_cast<uint8_t>(t.spacing));
        break;
      case TokKind::Open: tamblet_builder_open(b, static_cast<uint8_t>(t.delim)); break;
      case TokKind::Close: tamblet_builder_close(b); break;
    }
  }
}

std::string_view text_of(const tb_stream& s, const tb_record& r) {
  return std::string_view(s.text + r.text_off, r.text_len);
}

TEST(InputBuilder, BuildsTheRecordsOfBothStreamsWithSpanHandlesByPosition) {
  Source args("?Send");
  Source item("pub trait r#T<'a> { fn f(x: u8) -> &'a str { \"s\" } }");
  Builder b(tamblet_builder_new());
  ASSERT_NE(b, nullptr);
  feed(b.get(), args.tree);
  tamblet_builder_next_stream(b.get());
  feed(b.get(), item.tree);
  tb_stream a{}, s{};
  ASSERT_EQ(tamblet_builder_streams(b.get(), &a, &s), 0);

  const uint32_t base = args.size();
  ASSERT_EQ(a.count, base);
  ASSERT_EQ(s.count, item.size());
  // Three handles are reserved per token, numbered across both streams. `?Send` is 2 tokens and
  // the item 25, so the count is 3 * 27 = 81 and the item's first token has handle 6.
  EXPECT_EQ(a.span_count, 3 * (base + item.size()));
  EXPECT_EQ(s.span_count, a.span_count);
  EXPECT_EQ(a.records[0].span, 0u);
  EXPECT_EQ(a.records[1].span, 3u);
  for (uint32_t i = 0; i < s.count; ++i) {
    const tb_record& r = s.records[i];
    const Token& t = item.tree.tok(i);
    EXPECT_EQ(r.kind, static_cast<uint8_t>(t.kind)) << i;
    EXPECT_EQ(text_of(s, r), item.tree.text_of(i)) << i;
    EXPECT_EQ(r.raw != 0, t.raw) << i;
    if (t.kind == TokKind::Punct) {
      EXPECT_EQ(r.spacing, static_cast<uint8_t>(t.spacing)) << i;
    }
    if (t.kind == TokKind::Open) {
      EXPECT_EQ(r.span, 3 * (base + i)) << i;
      EXPECT_EQ(r.aux, r.span + 1) << i;
      EXPECT_EQ(r.match, t.match) << i;
      EXPECT_EQ(r.delim, static_cast<uint8_t>(t.delim)) << i;
    } else if (t.kind == TokKind::Close) {
      // A closing record shares its opener's group handle and uses the opener's third handle for
      // itself. The item's first `{` is token 7, so its span is 3 * (2 + 7) = 27 and its aux 28;
      // the matching `}` has span 27 and aux 29.
      const tb_record& open = s.records[t.match];
      EXPECT_EQ(r.span, open.span) << i;
      EXPECT_EQ(r.aux, open.span + 2) << i;
      EXPECT_EQ(r.match, t.match) << i;
    } else {
      EXPECT_EQ(r.span, 3 * (base + i)) << i;
    }
  }
  // What the host builds, the core loads.
  Tree tree;
  EXPECT_TRUE(load_stream(tree, a, false).ok());
  Result<TokenRange> loaded = load_stream(tree, s, true);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  // Only the length is compared, because the arguments were loaded into the same tree first.
  EXPECT_EQ(loaded->end - loaded->begin, item.size());
}

TEST(InputBuilder, MisuseFailsTheBuilderInsteadOfBuildingBadRecords) {
  struct Case {
    const char* name;
    std::function<void(tb_builder*)> calls;
  };
  const Case cases[] = {
      {"close without open", [](tb_builder* b) { tamblet_builder_close(b); }},
      {"group left open", [](tb_builder* b) { tamblet_builder_open(b, TB_PAREN); }},
      {"group open across streams",
       [](tb_builder* b) {
         tamblet_builder_next_stream(b);
         tamblet_builder_open(b, TB_BRACE);
       }},
      {"non-ASCII punctuation", [](tb_builder* b) { tamblet_builder_punct(b, 0xE9, TB_ALONE); }},
      {"bad spacing", [](tb_builder* b) { tamblet_builder_punct(b, '+', 7); }},
      {"bad delimiter", [](tb_builder* b) { tamblet_builder_open(b, 9); }},
      {"text without a pointer", [](tb_builder* b) { tamblet_builder_text(b, nullptr, 3); }},
      {"a third stream",
       [](tb_builder* b) {
         tamblet_builder_next_stream(b);
         tamblet_builder_next_stream(b);
       }},
  };
  for (const Case& c : cases) {
    Builder b(tamblet_builder_new());
    c.calls(b.get());
    // Starts the item stream for cases that stayed in the first one. Without it they would fail
    // merely for lacking a second stream, which the check after the loop shows is an error by
    // itself, and the misuse would go untested.
    tamblet_builder_next_stream(b.get());
    tb_stream a{}, s{};
    EXPECT_NE(tamblet_builder_streams(b.get(), &a, &s), 0) << c.name;
  }
  // Only one stream: the item stream never started.
  Builder b(tamblet_builder_new());
  tb_stream a{}, s{};
  EXPECT_NE(tamblet_builder_streams(b.get(), &a, &s), 0);
  EXPECT_NE(tamblet_builder_streams(nullptr, &a, &s), 0);
}

}  // namespace
}  // namespace tamblet
