// Span checks as tables: which span each token of a rewritten item carries,
// one row per token, instead of one assertion each.
//
//   expect_found_spans(r, r.sig_tokens(0), {
//       {"<", 0, {"make"}},       // the first `<` carries the span of `make`
//       {"-", 0, kFromCallSite},  // the first `-` is call-site
//   });
//   expect_run_spans(r, r.sig_tokens(0), "where", {
//       {"T", {"T", 1}},          // the token after `where` is `T`, at the second `T`
//       {":", {":"}},             // then a `:` at the first `:`
//   });
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "syntax/vec.h"
#include "tests/cpp/rewrite_support.h"

namespace tamblet::testing {

// Where a token's span comes from: the span of the n-th occurrence of `at`
// in the input (Source::span_of), or the call site when `at` is empty.
struct SpanFrom {
  std::string_view at;
  int nth = 0;
};
inline constexpr SpanFrom kFromCallSite{};

inline SpanId span_from(const Source& src, const SpanFrom& from) {
  return from.at.empty() ? SpanId::call_site() : src.span_of(from.at, from.nth);
}

// A row: the n-th token of the output whose text is `text`.
struct FoundSpan {
  std::string_view text;
  int nth;
  SpanFrom from;
};

inline void expect_found_spans(Rewrite& r, const Vec<uint32_t>& tokens,
                               std::initializer_list<FoundSpan> rows) {
  for (const FoundSpan& row : rows) {
    SpanId want = span_from(r.src, row.from);
    SpanId got = r.span(r.find(tokens, row.text, row.nth));
    EXPECT_EQ(got, want) << "`" << row.text << "` #" << row.nth << " has " << r.src.describe(got) << ", want "
                         << r.src.describe(want) << "\n  in: " << render(r.tree(), tokens);
  }
}

// A row: the next token of a run, its text and where its span comes from.
struct RunSpan {
  std::string_view text;
  SpanFrom from;
};

// The tokens right after the first token whose text is `anchor`, in order.
inline void expect_run_spans(Rewrite& r, const Vec<uint32_t>& tokens, std::string_view anchor,
                             std::initializer_list<RunSpan> rows) {
  auto at = std::find(tokens.begin(), tokens.end(), r.find(tokens, anchor));
  ASSERT_NE(at, tokens.end()) << "no `" << anchor << "`";
  ASSERT_GE(tokens.end() - at - 1, static_cast<std::ptrdiff_t>(rows.size())) << render(r.tree(), tokens);
  Vec<std::string> texts = token_texts(r.tree(), Vec<uint32_t>(at + 1, tokens.end()));
  size_t k = 0;
  for (const RunSpan& row : rows) {
    SpanId want = span_from(r.src, row.from);
    SpanId got = r.span(at[static_cast<std::ptrdiff_t>(k) + 1]);
    EXPECT_EQ(texts[k], row.text) << "token " << k + 1 << " after `" << anchor << "`";
    EXPECT_EQ(got, want) << "token " << k + 1 << " after `" << anchor << "` (`" << texts[k] << "`) has "
                         << r.src.describe(got) << ", want " << r.src.describe(want);
    ++k;
  }
}

}  // namespace tamblet::testing
