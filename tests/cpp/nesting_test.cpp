// Deep nesting: accepted to a useful depth in every recursive position,
// stopped with an error past the limit, never by exhausting the stack.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "syntax/walk.h"
#include "tests/cpp/grammar_support.h"
#include "tests/cpp/stack_support.h"

namespace tamblet::testing {
namespace {

std::string repeat(std::string_view s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct Nesting {
  const char* name;
  std::function<std::string(int)> text;
  bool pattern;  // parsed as a pattern, else as a type
  // What the error past the bound counts as open, when not all the levels
  // are types (or patterns).
  const char* open = nullptr;
};

const Nesting kPositions[] = {
    {"generic arguments", [](int n) { return repeat("Vec<", n) + "u8" + repeat(">", n); }, false,
     "2500 generic arguments, 1 type"},
    {"parenthesized types", [](int n) { return repeat("(", n) + "u8" + repeat(")", n); }, false},
    {"tuple types", [](int n) { return repeat("(u8, ", n) + "u8" + repeat(")", n); }, false},
    {"references", [](int n) { return repeat("&", n) + "u8"; }, false},
    {"slices", [](int n) { return repeat("[", n) + "u8" + repeat("]", n); }, false},
    {"fn pointer returns", [](int n) { return repeat("fn() -> ", n) + "u8"; }, false},
    {"fn pointer arguments", [](int n) { return repeat("fn(", n) + repeat(")", n); }, false},
    {"qualified paths", [](int n) { return repeat("<", n) + "T" + repeat(" as A>::B", n); }, false},
    {"trait object bounds", [](int n) { return repeat("dyn A<", n) + "u8" + repeat(">", n); }, false},
    {"Fn sugar", [](int n) { return repeat("impl Fn(", n) + repeat(")", n); }, false},
    {"associated types", [](int n) { return repeat("I<Item = ", n) + "u8" + repeat(">", n); }, false,
     "2500 types, 1 generic argument"},
    {"parenthesized patterns", [](int n) { return repeat("(", n) + "x" + repeat(")", n); }, true},
    {"reference patterns", [](int n) { return repeat("&", n) + "x"; }, true},
    {"tuple struct patterns", [](int n) { return repeat("Some(", n) + "x" + repeat(")", n); }, true},
    {"slice patterns", [](int n) { return repeat("[", n) + "x" + repeat("]", n); }, true},
    {"struct patterns", [](int n) { return repeat("S { a: ", n) + "x" + repeat(" }", n); }, true},
    {"bindings", [](int n) { return repeat("x @ ", n) + "_"; }, true},
    {"or-patterns", [](int n) { return repeat("(A | ", n) + "B" + repeat(")", n); }, true},
};

// Parses, prints and walks the text; true when it parsed.
bool parse_print_walk(const Nesting& pos, int depth, std::string* error) {
  Source src(pos.text(depth));
  if (!src.ok) return false;
  Result<NodeId> r = parse_source(src, pos.pattern ? pat_production() : type_production());
  if (!r.ok()) {
    *error = to_std(r.error().message);
    return false;
  }
  Vec<uint32_t> out;
  print_node(src.tree, *r, out);
  VisitMut walk(src.tree);
  walk.visit(*r);
  return out == token_range(0, src.size());
}

// The stack a macro can count on inside the compiler, with room to spare;
// sanitizer builds have far bigger frames and get more.
constexpr size_t kStack = kSanitized ? (64u << 20) : (4u << 20);

TEST(Nesting, AcceptsAtLeast1500Levels) {
  for (const Nesting& pos : kPositions) {
    std::string error;
    bool parsed = false;
    stack_used(kStack, [&] { parsed = parse_print_walk(pos, 1500, &error); });
    EXPECT_TRUE(parsed) << pos.name << ": " << error;
  }
}

TEST(Nesting, StopsWithAnErrorFarPastTheLimit) {
  for (const Nesting& pos : kPositions) {
    std::string error;
    bool parsed = true;
    stack_used(kStack, [&] { parsed = parse_print_walk(pos, 100000, &error); });
    EXPECT_FALSE(parsed) << pos.name;
    const std::string all = std::to_string(kMaxNestingDepth + 1) + (pos.pattern ? " patterns" : " types");
    EXPECT_EQ(error, "nesting too deep: more than " + std::to_string(kMaxNestingDepth) +
                         " levels of syntax open here (" + (pos.open ? pos.open : all) + ")")
        << pos.name;
  }
}

TEST(Nesting, TheErrorStandsAtTheTokenPastTheLimit) {
  // `&` number kMaxNestingDepth + 1 is where the parse stops.
  Source src(repeat("&", kMaxNestingDepth + 5) + "u8");
  Result<NodeId> r = parse_source(src, type_production());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().start, src.tree.tok(kMaxNestingDepth).span);
}

// The deepest input of a position that still parses (at least 1500).
int deepest_accepted(const Nesting& pos) {
  int lo = 1500, hi = kMaxNestingDepth + 1;  // lo parses, hi does not
  while (hi - lo > 1) {
    int mid = lo + (hi - lo) / 2;
    std::string error;
    bool parsed = false;
    stack_used(kStack, [&] { parsed = parse_print_walk(pos, mid, &error); });
    (parsed ? lo : hi) = mid;
  }
  return lo;
}

TEST(Nesting, StackAtTheLimitStaysUnderFourMebibytes) {
  if (kSanitized) GTEST_SKIP() << "sanitizer frames are not the product's";
  for (const Nesting& pos : kPositions) {
    std::string error;
    // The deepest accepted input is parsed, printed and walked; one level
    // more fails at the limit.
    int deepest = deepest_accepted(pos);
    size_t used_ok = stack_used(kStack, [&] { parse_print_walk(pos, deepest, &error); });
    size_t used_fail = stack_used(kStack, [&] { parse_print_walk(pos, deepest + 1, &error); });
    EXPECT_LT(used_ok, kStack) << pos.name;
    EXPECT_LT(used_fail, kStack) << pos.name;
    std::printf("  %-24s %5d levels: %5zu KiB; one more: %5zu KiB\n", pos.name, deepest,
                used_ok / 1024, used_fail / 1024);
    std::fflush(stdout);
  }
}

// Chains, each `links` long: read in loops, and walked, printed and cloned
// without a frame per link.
struct Chain {
  const char* name;
  std::function<std::string(int)> text;
  int max;
  bool type = false;  // parsed as a type, else as an expression
};

const Chain kChains[] = {
    {"sum", [](int n) { return "x" + repeat(" + x", n - 1); }, kMaxChainLinks},
    {"method calls", [](int n) { return "x" + repeat(".f()", n - 1); }, kMaxChainLinks},
    {"fields, `?` and indexing", [](int n) { return "x" + repeat(".a?[0]", (n - 1) / 3); }, kMaxChainLinks},
    {"prefix operators", [](int n) { return repeat("!", n - 1) + "x"; }, kMaxChainLinks},
    {"else-if", [](int n) { return "if a {}" + repeat(" else if a {}", n - 1); }, kMaxElseIfLinks},
    // A flat list, with no bound of its own.
    {"trait bounds", [](int n) { return "dyn A" + repeat(" + A", n - 1); }, 20000, true},
};

// Counts the identifier tokens a walk reaches.
struct CountIdents : VisitMut {
  using VisitMut::VisitMut;
  size_t seen = 0;
  void visit_ident(NodeId, size_t) override { ++seen; }
};

// Parses, prints, walks and clones the chain; true when it parsed, the walk
// reached every identifier and it printed back.
bool chain_round_trip(const std::string& text, bool type) {
  Source src(text);
  Result<NodeId> r = parse_source(src, type ? type_production() : [](Parser& p) { return p.parse_expr(); });
  if (!r.ok()) return false;
  size_t idents = 0;
  for (uint32_t i = 0; i < src.size(); ++i) idents += src.tree.tok(i).kind == TokKind::Ident;
  CountIdents walk(src.tree);
  walk.visit(*r);
  NodeId copy = src.tree.clone(*r);
  Vec<uint32_t> out;
  print_node(src.tree, copy, out);
  return walk.seen == idents && out == token_range(0, src.size());
}

TEST(Nesting, ChainsCostNoStackPerLink) {
  for (const Chain& c : kChains) {
    bool short_ok = false, long_ok = false;
    size_t short_used = stack_used(kStack, [&] { short_ok = chain_round_trip(c.text(10), c.type); });
    size_t long_used = stack_used(kStack, [&] { long_ok = chain_round_trip(c.text(c.max), c.type); });
    EXPECT_TRUE(short_ok && long_ok) << c.name;
    std::printf("  %-26s 10 links: %4zu KiB; %5d links: %4zu KiB\n", c.name, short_used / 1024, c.max,
                long_used / 1024);
    // The stack of ten links and of thousands is the same, give or take a
    // few frames of the loops' own growth.
    EXPECT_LT(long_used, short_used + (size_t{16} << 10)) << c.name;
  }
}

}  // namespace
}  // namespace tamblet::testing
