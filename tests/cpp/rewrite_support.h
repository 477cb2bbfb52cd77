// Helpers for the rewriting tests: lex an annotated item, expand it, and
// compare the printed result with Rust text token by token.
//
//   Rewrite r("trait T { async fn f(&self); }");
//   r.ok()                        // parsed and expanded without error, and the
//                                 // expanded item follows the node layouts
//   r.printed()                   // tokens of the whole expanded item
//   r.method(0)                   // the first fn member (a Fn node)
//   r.sig_tokens(0)               // tokens of its signature
//   EXPECT_TRUE(same_tokens(r.tree(), r.printed(), "trait T { … }"));
//   r.src.span_of("&", 1)         // span of the second `&` of the input
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "inspect/verify.h"
#include "src/expand.h"
#include "src/parse.h"
#include "syntax/lexer.h"
#include "syntax/print.h"
#include "tests/cpp/test_support.h"

namespace tamblet::testing {

// The text of each token (delimiters as their characters), spacing ignored.
inline std::vector<std::string> token_text_list(const Tree& tree, const std::vector<uint32_t>& tokens) {
  std::vector<std::string> out;
  for (uint32_t i : tokens) {
    const Token& t = tree.tok(i);
    if (t.kind == TokKind::Open) {
      out.emplace_back(delim_open_text(t.delim));
    } else if (t.kind == TokKind::Close) {
      out.emplace_back(delim_close_text(t.delim));
    } else {
      out.emplace_back(std::string(t.raw ? "r#" : "") + std::string(tree.text_of(i)));
    }
  }
  return out;
}

// Whether `tokens` are the tokens of the Rust text `expected` (same texts and
// delimiters in the same order; spacing is not compared).
inline ::testing::AssertionResult same_tokens(const Tree& tree, const std::vector<uint32_t>& tokens,
                                              std::string_view expected) {
  Source want(expected);
  std::vector<std::string> a = token_text_list(tree, tokens);
  std::vector<std::string> b = token_text_list(want.tree, token_range(0, want.size()));
  if (a == b) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return ::testing::AssertionFailure()
         << "tokens differ at " << i << " (`" << (i < a.size() ? a[i] : "<end>") << "` vs `"
         << (i < b.size() ? b[i] : "<end>") << "`)\n  actual: " << render(tree, tokens)
         << "\nexpected: " << want.render();
}

class Rewrite {
 public:
  explicit Rewrite(std::string_view text, bool is_local = false) : src(text), input_size(src.size()) {
    Result<Item> item = parse_annotated_item(src.tree, 0, src.size());
    if (!item.ok()) {
      error_ = "parse: " + src.describe(item.error());
      return;
    }
    item_ = *item;
    Status st = expand(src.tree, item_, is_local);
    if (!st.ok()) {
      error_ = "expand: " + src.describe(st.error());
      return;
    }
    if (std::string fault = verify(src.tree, item_.node); !fault.empty()) {
      error_ = "layout after the rewriting: " + fault;
      return;
    }
    parsed_ = true;
  }

  Source src;
  const uint32_t input_size;  // the input's tokens are [0, input_size)

  Tree& tree() { return src.tree; }
  bool ok() const { return parsed_; }
  const std::string& error() const { return error_; }
  const Item& item() const { return item_; }

  std::vector<uint32_t> printed() {
    std::vector<uint32_t> out;
    if (parsed_) print_item(src.tree, item_, out);
    return out;
  }

  // The n-th Fn member of the trait or impl (invalid when there is none).
  NodeId method(int n) {
    for (const Child& c : tree().node(item_.node).children) {
      if (c.is_node() && tree().kind(c.as_node()) == NodeKind::Fn && n-- == 0) return c.as_node();
    }
    ADD_FAILURE() << "no such method";
    return NodeId{};
  }
  // The n-th raw-token member (Verbatim node).
  NodeId verbatim(int n) {
    for (const Child& c : tree().node(item_.node).children) {
      if (c.is_node() && tree().kind(c.as_node()) == NodeKind::Verbatim && n-- == 0) return c.as_node();
    }
    ADD_FAILURE() << "no such raw member";
    return NodeId{};
  }
  std::vector<uint32_t> tokens_of(NodeId n) {
    std::vector<uint32_t> out;
    if (n.valid()) print_node(tree(), n, out);
    return out;
  }
  std::vector<uint32_t> method_tokens(int n) { return tokens_of(method(n)); }
  std::vector<uint32_t> sig_tokens(int n) {
    NodeId m = method(n);
    return m.valid() ? tokens_of(tree().find(m, NodeKind::Signature)) : std::vector<uint32_t>{};
  }
  std::vector<uint32_t> body_tokens(int n) {
    NodeId m = method(n);
    return m.valid() ? tokens_of(tree().find(m, NodeKind::Block)) : std::vector<uint32_t>{};
  }

  // The nth token of `tokens` whose text is `text` (delimiters as characters).
  uint32_t find(const std::vector<uint32_t>& tokens, std::string_view text, int nth = 0) {
    for (uint32_t i : tokens) {
      const Token& t = tree().tok(i);
      std::string_view s = t.kind == TokKind::Open    ? delim_open_text(t.delim)
                           : t.kind == TokKind::Close ? delim_close_text(t.delim)
                                                      : tree().text_of(i);
      if (s == text && nth-- == 0) return i;
    }
    ADD_FAILURE() << "no token `" << text << "` in the output";
    return kNoOrigin;
  }
  SpanId span(uint32_t token) { return token == kNoOrigin ? SpanId{} : tree().tok(token).span; }
  // The location of a span resolved at mixed-site, or an invalid span.
  SpanId location_if_mixed(SpanId s) {
    if (!s.is_derived() || s.index() >= tree().derivations.size()) return SpanId{0x7FFFFFFEu};
    const SpanDerivation& d = tree().derivations[s.index()];
    return d.resolution == SpanId::mixed_site() ? d.location : SpanId{0x7FFFFFFEu};
  }

 private:
  Item item_;
  bool parsed_ = false;
  std::string error_;
};

}  // namespace tamblet::testing
