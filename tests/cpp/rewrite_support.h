// Running the core in the tests: an annotated item expanded (Rewrite), or
// the whole attribute handler run over an item (Handler). Outputs compare with
// Rust text through same_tokens (test_support.h).
//
//   Rewrite r("trait T { async fn f(&self); }");
//   r.ok()                        // parsed and expanded without error, and the
//                                 // expanded item follows the node layouts
//   r.printed()                   // tokens of the whole expanded item
//   r.method(0)                   // the first fn member (a Fn node)
//   r.sig_tokens(0)               // tokens of its signature
//   EXPECT_TRUE(same_tokens(r.tree(), r.printed(), "trait T { … }"));
//   r.src.span_of("&", 1)         // span of the second `&` of the input
//
//   Handler h("impl T for S { … }");
//   h.run();                      // the handler's output tokens, also in h.out
//   h.error()                     // its compile_error's literal, or "" when it expanded
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "examine/verify.h"
#include "src/expand.h"
#include "src/lib.h"
#include "src/parse.h"
#include "syntax/vec.h"
#include "text/lexer.h"
#include "syntax/print.h"
#include "tests/cpp/test_support.h"

namespace tamblet::testing {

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

  Vec<uint32_t> printed() {
    Vec<uint32_t> out;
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
  Vec<uint32_t> tokens_of(NodeId n) {
    Vec<uint32_t> out;
    if (n.valid()) print_node(tree(), n, out);
    return out;
  }
  Vec<uint32_t> method_tokens(int n) { return tokens_of(method(n)); }
  Vec<uint32_t> sig_tokens(int n) {
    NodeId m = method(n);
    return m.valid() ? tokens_of(tree().find(m, NodeKind::Signature)) : Vec<uint32_t>{};
  }
  Vec<uint32_t> body_tokens(int n) {
    NodeId m = method(n);
    return m.valid() ? tokens_of(tree().find(m, NodeKind::Block)) : Vec<uint32_t>{};
  }

  // The nth token of `tokens` whose text is `text` (delimiters as characters).
  uint32_t find(const Vec<uint32_t>& tokens, std::string_view text, int nth = 0) {
    Vec<std::string> texts = token_texts(tree(), tokens);
    for (size_t k = 0; k < tokens.size(); ++k) {
      if (texts[k] == text && nth-- == 0) return tokens[k];
    }
    ADD_FAILURE() << "no token `" << text << "` in the output";
    return kNoOrigin;
  }
  SpanId span(uint32_t token) { return token == kNoOrigin ? SpanId{} : tree().tok(token).span; }
  // The location of a span resolved at mixed-site, or an invalid span.
  SpanId location_if_mixed(SpanId s) { return location_if_resolved_at(s, SpanId::mixed_site()); }
  // The location of a span resolved at `resolution`, or an invalid span.
  SpanId location_if_resolved_at(SpanId s, SpanId resolution) {
    if (!s.is_derived() || s.index() >= tree().derivations.size()) return SpanId{0x7FFFFFFEu};
    const SpanDerivation& d = tree().derivations[s.index()];
    return d.resolution == resolution ? d.location : SpanId{0x7FFFFFFEu};
  }

 private:
  Item item_;
  bool parsed_ = false;
  std::string error_;
};

// The attribute's handler, without arguments, over a whole input item.
class Handler {
 public:
  explicit Handler(std::string_view item) : src(item) {}

  Source src;  // lexed on construction; run() adds to its tree
  Vec<uint32_t> out;

  const Vec<uint32_t>& run() {
    out = tamblet(src.tree, TokenRange{0, 0}, TokenRange{0, src.size()});
    return out;
  }
  // The string literal of the `::core::compile_error! { "…" }` the handler
  // answers with, as written (quotes included); empty when it expanded.
  std::string error() const {
    Vec<std::string> texts = token_texts(src.tree, out);
    return texts.size() == 10 && texts[5] == "compile_error" ? texts[8] : "";
  }
  bool expanded() const { return error().empty(); }
};

}  // namespace tamblet::testing
