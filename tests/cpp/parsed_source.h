// Rust text lexed and parsed for the analysis tests. The input's tokens keep
// their indices, so a test can tell a token that an analysis made from an
// input token, and compare its span with the span of a given input text.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "syntax/parser.h"
#include "syntax/print.h"
#include "syntax/tree.h"
#include "syntax/vec.h"
#include "tests/cpp/test_support.h"

namespace tamblet::testing {

class ParsedSource : public Source {
 public:
  explicit ParsedSource(std::string_view text) : Source(text), input_end_(size()) {}

  // Parses the whole input as one node; a parse error fails the test and
  // gives an invalid id.
  NodeId type() { return parse([](Parser& p) { return p.parse_type(); }); }
  NodeId signature() { return parse([](Parser& p) { return p.parse_signature(); }); }
  NodeId block() { return parse([](Parser& p) { return p.parse_block(); }); }
  NodeId pat() { return parse([](Parser& p) { return p.parse_pat(); }); }
  NodeId item() { return parse([](Parser& p) { return p.parse_item(); }); }

  // Whether token i is one of the input's tokens, not one made later.
  bool is_input(uint32_t i) const { return i < input_end_; }

  Vec<uint32_t> tokens(NodeId n) {
    Vec<uint32_t> out;
    print_node(tree, n, out);
    return out;
  }

 private:
  template <class Step>
  NodeId parse(Step step) {
    if (!ok) return NodeId{};
    Result<NodeId> r = parse_whole(tree, 0, input_end_, SpanId::call_site(), step);
    if (!r.ok()) {
      ADD_FAILURE() << "parse error: " << describe(r.error());
      return NodeId{};
    }
    return *r;
  }
  uint32_t input_end_;
};

}  // namespace tamblet::testing
