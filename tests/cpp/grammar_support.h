// Helpers for grammar tests: parse a source text with one production as a
// whole stream, check that it prints back token for token, check errors.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "examine/dump.h"
#include "examine/verify.h"
#include "syntax/parser.h"
#include "syntax/print.h"
#include "syntax/vec.h"
#include "tests/cpp/test_support.h"
#include "text/std_text.h"

namespace tamblet::testing {

using Production = std::function<Result<NodeId>(Parser&)>;

inline Production type_production() {
  return [](Parser& p) { return p.parse_type(); };
}
inline Production pat_production() {
  return [](Parser& p) { return p.parse_pat(); };
}
inline Production item_production() {
  return [](Parser& p) { return p.parse_item(); };
}

// Turns the identifiers `__open` / `__close` of a lexed source into the
// delimiters of an invisible group, as the compiler hands over a macro
// fragment (`$t:ty`, `$p:path`). Other tokens keep their order and spans.
inline void make_invisible_groups(Tree& tree) {
  Vec<Token> out;
  Vec<uint32_t> new_index(tree.tokens.size());
  Vec<uint32_t> open_stack;
  for (uint32_t i = 0; i < tree.tokens.size(); ++i) {
    Token t = tree.tokens[i];
    std::string_view text = std_view(tree.text_of(i));
    auto at = static_cast<uint32_t>(out.size());
    new_index[i] = at;
    if (t.kind == TokKind::Ident && (text == "__open" || text == "__close")) {
      Token g;
      g.kind = text == "__open" ? TokKind::Open : TokKind::Close;
      g.delim = Delim::None;
      g.span = g.delim_span = t.span;
      if (g.kind == TokKind::Open) {
        open_stack.push_back(at);
      } else {
        g.match = open_stack.back();
        out[open_stack.back()].match = at;
        open_stack.pop_back();
      }
      out.push_back(g);
      continue;
    }
    out.push_back(t);
  }
  for (uint32_t i = 0; i < tree.tokens.size(); ++i) {
    const Token& t = tree.tokens[i];
    bool marker = t.kind == TokKind::Ident && (tree.text_of(i) == "__open" || tree.text_of(i) == "__close");
    if (!marker && (t.kind == TokKind::Open || t.kind == TokKind::Close)) {
      out[new_index[i]].match = new_index[t.match];
    }
  }
  tree.tokens = std::move(out);
}

inline Result<NodeId> parse_source(Source& src, const Production& step) {
  return parse_whole(src.tree, 0, src.size(), SpanId::call_site(), step);
}

// Printing gives back exactly the input's tokens, in order: same indices,
// hence same text, spacing and spans; and the tree follows the node layouts.
inline void expect_round_trip(std::string_view text, const Production& step) {
  Source src(text);
  if (!src.ok) return;
  make_invisible_groups(src.tree);
  Result<NodeId> r = parse_source(src, step);
  ASSERT_TRUE(r.ok()) << text << "\n  error: " << src.describe(r.error());
  EXPECT_EQ(verify(src.tree, *r), "") << text;
  Vec<uint32_t> out;
  print_node(src.tree, *r, out);
  EXPECT_EQ(out, token_range(0, src.size()))
      << text << "\n  printed: " << render(src.tree, out) << "\n" << dump_tree(src.tree, *r);
}

// An error case: the input, the message, and where: the n-th occurrence of
// `at` in the input (a group's opening delimiter for a group), or the call
// site when `at` is empty.
struct ErrorCase {
  std::string_view input;
  std::string_view message;
  std::string_view at;
  int occurrence = 0;
};

inline void expect_error(const ErrorCase& c, const Production& step) {
  Source src(c.input);
  if (!src.ok) return;
  Result<NodeId> r = parse_source(src, step);
  ASSERT_FALSE(r.ok()) << c.input << "\n  parsed as: " << dump_tree(src.tree, *r);
  SpanId want = c.at.empty() ? SpanId::call_site() : src.span_of(c.at, c.occurrence);
  EXPECT_EQ(src.describe(r.error()), std::string(c.message) + " at " + src.describe(want))
      << c.input;
}

// The tree of the whole input as dump_tree() shows it.
inline std::string dump_of(std::string_view text, const Production& step) {
  Source src(text);
  Result<NodeId> r = parse_source(src, step);
  if (!r.ok()) return "error: " + src.describe(r.error());
  return dump_tree(src.tree, *r);
}

}  // namespace tamblet::testing
