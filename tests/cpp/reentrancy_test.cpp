// The C entry point called from many threads at once gives, for every call,
// exactly what a call on its own gives. Editors' proc-macro servers and the
// compiler's parallel front end may expand on several threads; shared tables
// must be immutable after their first initialisation, and nothing else global.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "syntax/vec.h"
#include "tamblet_abi.h"
#include "tests/cpp/flat_stream_support.h"
#include "tests/cpp/test_support.h"

namespace tamblet {
namespace {

using testing::FlatStream;
using testing::Source;

// An output copied out of the core's buffers, comparable as plain data.
struct Snapshot {
  int32_t status = -1;
  Vec<tb_record> records;
  std::string text;
  Vec<tb_derivation> derivations;

  // The text of the new tokens in output order (equal tokens share one slice
  // of `text`).
  std::string joined() const {
    std::string j;
    for (const tb_record& r : records) {
      if (r.kind != TB_REUSE && r.text_off <= text.size()) j += text.substr(r.text_off, r.text_len);
    }
    return j;
  }
};

bool same_records(const Vec<tb_record>& a, const Vec<tb_record>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    const tb_record &x = a[k], &y = b[k];
    if (x.kind != y.kind || x.delim != y.delim || x.spacing != y.spacing || x.raw != y.raw ||
        x.text_off != y.text_off || x.text_len != y.text_len || x.span != y.span || x.aux != y.aux ||
        x.match != y.match) {
      return false;
    }
  }
  return true;
}

bool operator==(const Snapshot& a, const Snapshot& b) {
  if (a.status != b.status || a.text != b.text || !same_records(a.records, b.records)) return false;
  if (a.derivations.size() != b.derivations.size()) return false;
  for (size_t k = 0; k < a.derivations.size(); ++k) {
    if (a.derivations[k].location != b.derivations[k].location ||
        a.derivations[k].resolution != b.derivations[k].resolution) {
      return false;
    }
  }
  return true;
}

// One invocation: the arguments and the item lexed into one span table, as
// the host lays them out (the item's spans first, then the arguments').
struct Case {
  Case(const char* args_text, const char* item_text) : args_src(args_text), item_src(item_text) {
    const auto item_spans = static_cast<uint32_t>(item_src.map.size());
    const auto total = item_spans + static_cast<uint32_t>(args_src.map.size());
    item = FlatStream::from_tree(item_src.tree, total);
    args = FlatStream::from_tree(args_src.tree, total);
    // Input span indices move past the item's; handles such as call-site stay.
    const auto shift = [&](uint32_t& span) {
      if (span < TB_SPAN_DERIVED_BIT) span += item_spans;
    };
    for (tb_record& r : args.records) {
      shift(r.span);
      shift(r.aux);
    }
  }

  Snapshot expand() const {
    tb_stream a = args.view(), i = item.view();
    tb_output out{};
    Snapshot s;
    s.status = tamblet_expand(&a, &i, &out);
    s.records.assign(out.records, out.records + out.count);
    s.text.assign(out.text, out.text_len);
    s.derivations.assign(out.derivations, out.derivations + out.derivation_count);
    tamblet_free_output(&out);
    return s;
  }

  Source args_src, item_src;
  FlatStream args, item;
};

// A mix that reaches every part of the rewriting and the error paths:
// arguments, item, a piece of the new text the output must hold.
const char* const kCases[][3] = {
    {"", "pub trait Store: Send { async fn get(&self, key: &str) -> Option<u8>; "
         "async fn count(&self) -> usize { self.scan(\"\").await.len() } }",
     "Self:::core::marker::Sync+'tamblet"},
    {"?Send", "trait Local { async fn run(self: Box<Self>, (a, b): (u8, u8), f: impl Fn(u8)) -> u8 { a } }",
     "let__arg1=__arg1"},
    {"", "impl<'a, T: Clone> Store for Mem<'a, T> { type Fut = impl Sized; "
         "async fn get(&self, key: &'a str) -> Self::Fut { let x = self; x } "
         "async fn put(&mut self, mut v: Vec<T>, _: u8); }",
     "__arg2"},
    {"", "trait T { async fn f<'x, U: Send>(&'x self, u: &mut U) where U: Sync { "
         "macro_rules! m { () => { self } } m!(); } }",
     "let__self="},
    {"", "struct NotATrait;", "expected one of: `unsafe`, `pub`, `trait`, `impl`"},
    {"Sync", "trait T {}", "expected #[tamblet] or #[tamblet(?Send)]"},
    {"", "impl Inherent { async fn f(&self) {} }", "expected a trait impl"},
    {"", "trait Broken { async fn f(&self) -> ; }", "expected type"},
};

TEST(Reentrancy, ConcurrentExpansionsMatchSequentialOnes) {
  Vec<std::unique_ptr<Case>> cases;
  for (const auto& c : kCases) {
    cases.push_back(std::make_unique<Case>(c[0], c[1]));
    ASSERT_TRUE(cases.back()->args_src.ok && cases.back()->item_src.ok) << c[1];
  }

  constexpr int kThreads = 8;
  constexpr int kRounds = 40;
  Vec<Vec<Snapshot>> seen(kThreads);
  std::atomic<int> ready{0};
  Vec<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Start together, so that first uses of shared tables overlap too.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        for (size_t k = 0; k < cases.size(); ++k) {
          // Each thread walks the cases from its own starting point.
          const size_t c = (k + static_cast<size_t>(t)) % cases.size();
          seen[t].push_back(cases[c]->expand());
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();

  Vec<Snapshot> alone;
  for (const auto& c : cases) alone.push_back(c->expand());
  for (size_t c = 0; c < cases.size(); ++c) {
    EXPECT_EQ(alone[c].status, 0) << kCases[c][1];
    // Rewritten or rejected, as each case should be: the comparison below
    // means something only if the outputs differ from case to case.
    EXPECT_NE(alone[c].joined().find(kCases[c][2]), std::string::npos) << kCases[c][1] << "\n"
                                                                      << alone[c].joined();
  }
  for (int t = 0; t < kThreads; ++t) {
    for (size_t n = 0; n < seen[t].size(); ++n) {
      const size_t c = (n % cases.size() + static_cast<size_t>(t)) % cases.size();
      ASSERT_TRUE(seen[t][n] == alone[c]) << "thread " << t << ", call " << n << ": " << kCases[c][1];
    }
  }
}

}  // namespace
}  // namespace tamblet
