// corpus-check: the round trip over every .rs file of a corpus made by
// fetch.sh (see scripts/corpus-test).
//
//   corpus-check [--items] [--results FILE] [--verbose] CORPUS_DIR
//
// Default mode, whole files: each file is lexed, parsed as a source file,
// printed back (which must give exactly its tokens, in order) and written as
// text (which must lex back to the same tokens).
// --items: every trait definition and impl block of each file, found at any
// depth, is parsed on its own as an item and printed back.
//
// A file that rustc's own parser rejects (FAIL in parse-results.tsv) may fail
// here too; it is listed with rustc's reason and does not count against the
// pass rate. Exit status: 0 when everything else passes, 1 otherwise, 2 on a
// usage error.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <system_error>

#include "syntax/vec.h"
#include "tools/corpus_items.h"
#include "tools/round_trip.h"
#include "tools/source_file.h"

namespace fs = std::filesystem;
using namespace tamblet;

namespace {

struct Options {
  bool items = false;
  bool verbose = false;
  std::string results;  // parse-results.tsv; default CORPUS_DIR/parse-results.tsv
  std::string dir;
};

// What rustc said about one file.
struct RustcVerdict {
  bool accepted = true;
  std::string reason;  // rustc's first error, when rejected
};

int usage(const char* why) {
  std::fprintf(stderr, "corpus-check: %s\nusage: corpus-check [--items] [--results FILE] [--verbose] CORPUS_DIR\n", why);
  return 2;
}

// parse-results.tsv: corpus, ok|FAIL, edition, path, first error.
bool read_results(const std::string& path, std::map<std::string, RustcVerdict>& out) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    Vec<std::string> f;
    size_t start = 0;
    for (;;) {
      size_t tab = line.find('\t', start);
      f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (f.size() < 4) continue;
    RustcVerdict v;
    v.accepted = f[1] == "ok";
    if (f.size() > 4) v.reason = f[4];
    out[f[3]] = v;
  }
  return true;
}

Vec<std::string> rust_files(const std::string& dir) {
  Vec<std::string> files;
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".rs") {
      files.push_back(fs::relative(it->path(), dir, ec).generic_string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct Tally {
  size_t checked = 0, passed = 0, failed = 0, rustc_rejected = 0;
  size_t items = 0, items_annotated = 0, items_failed = 0;
  uint64_t tokens = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--items") {
      opt.items = true;
    } else if (a == "--verbose") {
      opt.verbose = true;
    } else if (a == "--results") {
      if (++i >= argc) return usage("--results needs a FILE");
      opt.results = argv[i];
    } else if (!a.empty() && a[0] == '-') {
      return usage("unknown option");
    } else if (opt.dir.empty()) {
      opt.dir = std::string(a);
    } else {
      return usage("one CORPUS_DIR only");
    }
  }
  if (opt.dir.empty()) return usage("no CORPUS_DIR given");
  if (opt.results.empty()) opt.results = opt.dir + "/parse-results.tsv";

  std::map<std::string, RustcVerdict> verdicts;
  if (!read_results(opt.results, verdicts)) {
    std::fprintf(stderr, "corpus-check: cannot read %s (run check.sh first)\n", opt.results.c_str());
    return 2;
  }
  Vec<std::string> files = rust_files(opt.dir);
  if (files.empty()) {
    std::fprintf(stderr, "corpus-check: no .rs files under %s\n", opt.dir.c_str());
    return 2;
  }

  Tally tally;
  Vec<std::string> rejected_by_rustc;
  for (const std::string& rel : files) {
    auto v = verdicts.find(rel);
    if (v == verdicts.end()) {
      std::printf("FAIL %s: not in %s (stale results?)\n", rel.c_str(), opt.results.c_str());
      ++tally.checked;
      ++tally.failed;
      continue;
    }
    SourceRead src = read_source_file(opt.dir + "/" + rel);
    Vec<std::string> problems;
    if (!src.ok) {
      problems.push_back("cannot read: " + src.error);
    } else if (opt.items) {
      ItemCheckCounts counts = check_trait_and_impl_items(src.text, problems);
      tally.items += counts.items;
      tally.items_annotated += counts.annotated;
      tally.items_failed += counts.failed;
      tally.tokens += counts.tokens;
    } else {
      FileRoundTrip r = check_file_round_trip(src.text);
      tally.tokens += r.tokens;
      if (!r.ok()) {
        problems.push_back(r.where + ": " + std::string(stage_name(r.stage)) + ": " + r.message);
      }
    }
    if (!v->second.accepted) {
      ++tally.rustc_rejected;
      rejected_by_rustc.push_back(rel + ": rustc: " + v->second.reason +
                                  (problems.empty() ? " (accepted here)" : ""));
      continue;
    }
    ++tally.checked;
    if (problems.empty()) {
      ++tally.passed;
    } else {
      ++tally.failed;
      for (const std::string& p : problems) std::printf("FAIL %s:%s\n", rel.c_str(), p.c_str());
    }
  }

  for (const std::string& r : rejected_by_rustc) std::printf("exception %s\n", r.c_str());
  double rate = tally.checked ? 100.0 * static_cast<double>(tally.passed) / static_cast<double>(tally.checked) : 0.0;
  std::printf("corpus-check%s: %zu files, %zu pass, %zu fail (%.2f%% pass); %zu rejected by rustc; %llu tokens\n",
              opt.items ? " --items" : "", tally.checked, tally.passed, tally.failed, rate,
              tally.rustc_rejected, static_cast<unsigned long long>(tally.tokens));
  if (opt.items) {
    std::printf("corpus-check --items: %zu trait/impl items (%zu as the annotated item, the rest"
                " with the item grammar), %zu fail\n",
                tally.items, tally.items_annotated, tally.items_failed);
  }
  return tally.failed == 0 ? 0 : 1;
}
