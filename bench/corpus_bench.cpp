// Throughput of lexing, parsing and printing over the corpus of
// scripts/corpus-fetch (the directory in TAMBLET_CORPUS_DIR, default
// ~/.cache/tamblet-corpus), and parse time against input size.
//
// Only files that parse take part, so every run measures the same work. Each
// benchmark times only its own step (lexing; parsing and printing; parsing),
// leaving out the setup around it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <time.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/keep_freed_memory.h"
#include "syntax/vec.h"
#include "text/lexer.h"
#include "tools/parsed_source.h"
#include "tools/source_file.h"

namespace fs = std::filesystem;
using namespace tamblet;

namespace {

struct Corpus {
  std::string dir;
  Vec<std::string> texts;  // the files that lex and parse
  uint64_t tokens = 0;
  uint64_t bytes = 0;
  std::string large;  // the largest such file of at most 1 MiB
  std::string large_name;
  std::string error;
};

std::string corpus_dir() {
  if (const char* d = std::getenv("TAMBLET_CORPUS_DIR"); d && *d) return d;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : ".") + "/.cache/tamblet-corpus";
}

const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus c;
    c.dir = corpus_dir();
    std::error_code ec;
    Vec<fs::path> paths;
    for (fs::recursive_directory_iterator it(c.dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file(ec) && it->path().extension() == ".rs") paths.push_back(it->path());
    }
    std::sort(paths.begin(), paths.end());
    for (const fs::path& p : paths) {
      SourceRead r = read_source_file(p.string());
      if (!r.ok) continue;
      ParseOutcome o = lex_and_parse(r.text);
      if (!o.status.ok()) continue;
      c.tokens += o.source->token_count;
      c.bytes += r.text.size();
      // A shebang line would not survive being wrapped in a module.
      if (r.text.size() <= (size_t{1} << 20) && r.text.size() > c.large.size() &&
          r.text.rfind("#!", 0) != 0) {
        c.large = r.text;
        c.large_name = fs::relative(p, c.dir, ec).string();
      }
      c.texts.push_back(std::move(r.text));
    }
    if (c.texts.empty()) c.error = "no parsable .rs files under " + c.dir + " (run scripts/corpus-fetch)";
    return c;
  }();
  return c;
}

// The timed parts are measured in this thread's CPU time: the machine is
// shared, and time spent waiting for a core is not the parser's.
double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void report(benchmark::State& state, uint64_t tokens, uint64_t bytes) {
  state.counters["tokens"] = static_cast<double>(tokens);
  state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

// Lexing alone, every file of the corpus.
void BM_CorpusLex(benchmark::State& state) {
  const Corpus& c = corpus();
  if (!c.error.empty()) return state.SkipWithError(c.error.c_str());
  for (auto _ : state) {
    double elapsed = 0;
    for (const std::string& text : c.texts) {
      ParsedSource src;
      double t0 = thread_seconds();
      Status st = lex_source(text, src);
      elapsed += thread_seconds() - t0;
      benchmark::DoNotOptimize(st.ok());
    }
    state.SetIterationTime(elapsed);
  }
  report(state, c.tokens, c.bytes);
}

// Parsing as a file and printing back, every file of the corpus; the lexing
// before each parse is not timed.
void BM_CorpusParsePrint(benchmark::State& state) {
  const Corpus& c = corpus();
  if (!c.error.empty()) return state.SkipWithError(c.error.c_str());
  for (auto _ : state) {
    double elapsed = 0;
    for (const std::string& text : c.texts) {
      ParsedSource src;
      if (!lex_source(text, src).ok()) return state.SkipWithError("a file stopped lexing");
      double t0 = thread_seconds();
      Status st = parse_source_file(src);
      Vec<uint32_t> printed = print_file(src);
      elapsed += thread_seconds() - t0;
      benchmark::DoNotOptimize(printed.data());
      if (!st.ok()) return state.SkipWithError("a file stopped parsing");
    }
    state.SetIterationTime(elapsed);
  }
  report(state, c.tokens, c.bytes);
}

// The large file repeated N times (each copy in its own module): parse time
// should grow linearly with N.
void BM_ParseRepeatedFile(benchmark::State& state) {
  const Corpus& c = corpus();
  if (!c.error.empty()) return state.SkipWithError(c.error.c_str());
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i) {
    text += "mod tamblet_copy_" + std::to_string(i) + " {\n" + c.large + "\n}\n";
  }
  uint64_t tokens = 0;
  for (auto _ : state) {
    ParsedSource src;
    if (!lex_source(text, src).ok()) return state.SkipWithError("the repeated file does not lex");
    tokens = src.token_count;
    double t0 = thread_seconds();
    Status st = parse_source_file(src);
    state.SetIterationTime(thread_seconds() - t0);
    if (!st.ok()) return state.SkipWithError("the repeated file does not parse");
  }
  state.SetComplexityN(static_cast<int64_t>(tokens));
  state.SetLabel(c.large_name);
  report(state, tokens, text.size());
}

BENCHMARK(BM_CorpusLex)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorpusParsePrint)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseRepeatedFile)
    ->Arg(1)->Arg(4)->Arg(16)
    ->UseManualTime()
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  keep_freed_memory();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
