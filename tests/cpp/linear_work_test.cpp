// The attribute's cost grows linearly with its input, in every direction an
// input can grow: more methods, longer bodies, deeper nesting, longer lists in
// one signature, more of the trait's own generics and bounds at once. Each
// input is expanded at two sizes, n and 2n, and the work the core counts
// (Tree::work: tokens parsed, nodes walked, children printed, tokens copied,
// records encoded) and the memory it takes (tokens, nodes and text added,
// records written) must about double, not quadruple. Counted, not timed, so
// the check holds on a loaded machine and in every build.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bridge/encoder.h"
#include "bridge/load.h"
#include "src/lib.h"
#include "tests/cpp/flat_stream_support.h"
#include "tests/cpp/rewrite_support.h"

namespace tamblet::testing {
namespace {

struct Cost {
  uint64_t work = 0;
  uint64_t memory = 0;  // tokens, nodes and text bytes added, records written
  bool expanded = false;
};

Cost expand_cost(const std::string& text) {
  Cost cost;
  Handler h(text);
  Source& src = h.src;
  EXPECT_TRUE(src.ok);
  const FlatStream flat = FlatStream::from_tree(src.tree, static_cast<uint32_t>(src.map.size()));
  const size_t tokens = src.tree.tokens.size(), nodes = src.tree.nodes.size(), bytes = src.tree.text.size();
  src.tree.work = 0;  // lexing is the test's, not the core's
  const Vec<uint32_t>& out = h.run();
  EncodedOutput enc;
  EXPECT_TRUE(encode_output(src.tree, out, flat.view(), enc).ok());
  cost.work = src.tree.work;
  cost.memory = (src.tree.tokens.size() - tokens) + (src.tree.nodes.size() - nodes) +
                (src.tree.text.size() - bytes) + enc.records.size() + enc.text.size();
  cost.expanded = h.expanded();
  return cost;
}

std::string repeat(const std::function<std::string(int)>& part, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += part(i);
  return s;
}

struct Growth {
  const char* name;
  std::function<std::string(int)> item;
  int n;  // the smaller size
};

const Growth kGrowths[] = {
    {"trait methods", [](int n) {
       return "pub trait T: Send { " + repeat([](int i) {
         std::string k = std::to_string(i);
         return "async fn m" + k + "(&self, a: &str, (b, c): (u8, u8)) -> Option<&str>; "
                "async fn d" + k + "<'a, X: Send>(&'a self, x: X) -> u8 { self.n + " + k + " } ";
       }, n) + "}";
     }, 5000},
    {"impl methods", [](int n) {
       return "impl T for S { " + repeat([](int i) {
         std::string k = std::to_string(i);
         return "async fn m" + k + "(&mut self, v: Vec<u8>) -> usize { let w = self.v.len(); "
                "m!(self.x); w + v.len() } async fn b" + k + "(&self);";
       }, n) + "}";
     }, 5000},
    {"body statements", [](int n) {
       return "impl T for S { async fn f(&self, x: &u8) -> u8 { " + repeat([](int i) {
         return "let a" + std::to_string(i) + " = { match self.v { Some(y) => |z: u8| z + y + *x, "
                "None => |z| z }(self.w[" + std::to_string(i % 7) + "]) }; println!(\"{}\", self.a); ";
       }, n) + "0 } }";
     }, 4000},
    {"body nesting", [](int n) {
       return "impl T for S { async fn f(&self) { let _ = " + std::string(n, '(') + "self" + std::string(n, ')') + "; } }";
     }, 300},
    {"body nesting with siblings", [](int n) {
       // 300 levels of calls, each with n arguments beside the next level.
       std::string open, close;
       for (int d = 0; d < 300; ++d) {
         open += "f(" + repeat([](int) { return std::string("self, "); }, n);
         close += ")";
       }
       return "impl T for S { async fn f(&self) { let _ = " + open + "x" + close + "; } }";
     }, 10},
    {"nesting outside methods", [](int n) {
       return "impl T for S { const C: u8 = " + std::string(n, '(') + "1" + std::string(n, ')') +
              "; async fn f(&self) {} }";
     }, 900},
    {"macro tokens", [](int n) {
       return "impl T for S { async fn f(&self) { m!(" + repeat([](int i) {
         return "self.a" + std::to_string(i) + " [self] { Self } ";
       }, n) + "); } }";
     }, 20000},
    {"macro nesting", [](int n) {
       return "impl T for S { async fn f(&self) { m!" + std::string(n, '(') + "self" + std::string(n, ')') + "; } }";
     }, 4000},
    {"arguments", [](int n) {
       return "trait T { async fn f(&self, " + repeat([](int i) {
         return "a" + std::to_string(i) + ": &u8, (b" + std::to_string(i) + ", _): (u8, u8), ";
       }, n) + ") -> u8; }";
     }, 1000},
    {"method generics and bounds", [](int n) {
       return "trait T { async fn f<" + repeat([](int i) { return "'a" + std::to_string(i) + ", "; }, n) +
              repeat([](int i) { return "X" + std::to_string(i) + ": Send, "; }, n) + ">(&self) where " +
              repeat([](int i) { return "X" + std::to_string(i) + ": Sync, "; }, n) + "; }";
     }, 1000},
    {"trait lifetimes and methods naming them", [](int n) {
       return "trait T<" + repeat([](int i) { return "'a" + std::to_string(i) + ", "; }, n) + "> { " +
              repeat([](int i) { return "async fn f" + std::to_string(i) + "(&self, x: &'a" + std::to_string(i) + " u8); "; }, n) +
              "}";
     }, 2000},
    {"supertraits and default methods", [](int n) {
       return "trait T: " + repeat([](int i) { return "A" + std::to_string(i) + " + "; }, n) + "Sync { " +
              repeat([](int i) { return "async fn f" + std::to_string(i) + "(&self) {} "; }, n) + "}";
     }, 2000},
    {"impl generics and methods", [](int n) {
       return "impl<" + repeat([](int i) { return "'a" + std::to_string(i) + ", X" + std::to_string(i) + ": 'a" + std::to_string(i) + ", "; }, n) +
              "> T for S { " +
              repeat([](int i) { return "async fn f" + std::to_string(i) + "(&self, x: &'a" + std::to_string(i) + " X" + std::to_string(i) + ") {} "; }, n) +
              "}";
     }, 2000},
    {"associated impl Trait types and methods", [](int n) {
       return "impl T for S { " +
              repeat([](int i) { return "type A" + std::to_string(i) + " = impl Send; "; }, n) +
              repeat([](int i) { return "async fn f" + std::to_string(i) + "(&self) -> Self::A" + std::to_string(i) + " { 0 } "; }, n) +
              "}";
     }, 2000},
};

TEST(LinearWork, DoublingTheInputAboutDoublesTheWorkAndTheMemory) {
  for (const Growth& g : kGrowths) {
    Cost small = expand_cost(g.item(g.n));
    Cost large = expand_cost(g.item(2 * g.n));
    EXPECT_TRUE(small.expanded && large.expanded) << g.name;
    double work = static_cast<double>(large.work) / static_cast<double>(small.work);
    double memory = static_cast<double>(large.memory) / static_cast<double>(small.memory);
    std::printf("  %-42s work %11llu -> %11llu (x%.2f), memory x%.2f\n", g.name,
                static_cast<unsigned long long>(small.work), static_cast<unsigned long long>(large.work), work,
                memory);
    // Linear doubles (a fixed part makes it a little less); quadratic would
    // give four.
    EXPECT_LE(work, 2.3) << g.name;
    EXPECT_LE(memory, 2.3) << g.name;
  }
}

}  // namespace
}  // namespace tamblet::testing
