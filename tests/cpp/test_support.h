// Helpers for tests over Rust source text.
//
//   Source src("fn f(x: &u8) -> &u8 { x }");  // lexed; a lex error fails the test
//   src.tree                                  // the tokens (indices 0 .. size)
//   src.span_of("&", 1)                       // span of the second `&` of the text
//   src.token("&", 1)                         // index of the token carrying that span
//   src.render()                              // "fn f ( x : & u8 ) -> & u8 { x }"
//   src.describe(span)                        // "1:17-1:18", "call-site", …
//   src.describe(error)                       // "message at 1:5-1:6"
//
//   EXPECT_TRUE(same_tokens(tree, tokens, "fn f(x: &u8)"));  // the one token comparison
//
// span_of(text, n) finds the n-th (0-based) occurrence of `text` in the source and
// returns the span whose range is exactly that occurrence: a token, a whole
// lifetime (`'a`), a delimiter (`(`), a whole group (`(x: &u8)`) or a whole doc
// comment. No such span fails the test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "syntax/error.h"
#include "syntax/vec.h"
#include "text/source_map.h"
#include "text/std_text.h"
#include "syntax/tree.h"

namespace tamblet::testing {

class Source {
 public:
  explicit Source(std::string_view text);
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  Tree tree;
  SourceMap map;
  bool ok = false;  // the text lexed

  uint32_t size() const { return static_cast<uint32_t>(tree.tokens.size()); }
  SpanId span_of(std::string_view text, int n = 0) const;
  // The first token whose span (a group's delimiter span for Open/Close) is
  // span_of(text, n); fails the test and returns kNoOrigin when there is none.
  uint32_t token(std::string_view text, int n = 0) const;
  std::string render() const;
  std::string describe(SpanId span) const { return map.describe(span); }
  std::string describe(const Error& e) const;
};

// Token indices [begin, end) as a vector, for render() and friends.
Vec<uint32_t> token_range(uint32_t begin, uint32_t end);

// Each token as written: a delimiter as its character, a raw identifier
// with its `r#`, any other token as its text.
Vec<std::string> token_texts(const Tree& tree, const Vec<uint32_t>& tokens);
// The tokens of Rust text, as above; a lex error fails the test.
Vec<std::string> token_texts(std::string_view text);

// Whether `tokens` are the tokens of the Rust text `expected`: the same texts
// and delimiters in the same order. Spacing and spans are not compared, so
// the expected output is written as ordinary Rust.
::testing::AssertionResult same_tokens(const Tree& tree, const Vec<uint32_t>& tokens,
                                       std::string_view expected);

// One token per line, "Kind `text` spacing/raw span": for failure messages.
std::string dump_tokens(const Tree& tree, const SourceMap& map, const Vec<uint32_t>& tokens);

}  // namespace tamblet::testing
