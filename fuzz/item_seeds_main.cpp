// Seeds for fuzz_items from real code: every trait definition and impl block
// of the .rs files under a directory (the corpus of scripts/corpus-fetch),
// one file each, its text as written except that `async` goes before every
// named function, so that the rewriting runs on real signatures and bodies.
//
// usage: fuzz-item-seeds CORPUS_DIR OUT_DIR [MAX_ITEMS]
//
// Items larger than kMaxItemBytes are left out; of the rest at most MAX_ITEMS
// (default 3000) are written, spread evenly over the corpus, each under the
// hash of its text.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "syntax/vec.h"
#include "text/lexer.h"
#include "text/source_map.h"
#include "tools/item_scan.h"
#include "tools/source_file.h"

namespace {

using namespace tamblet;

constexpr size_t kMaxItemBytes = size_t{32} << 10;

bool is_ident(const Tree& t, uint32_t i, std::string_view name) {
  return t.tok(i).kind == TokKind::Ident && !t.tok(i).raw && t.text_of(i) == name;
}

ByteRange token_bytes(const Tree& t, const SourceMap& map, uint32_t i) {
  const Token& k = t.tok(i);
  return map.range(k.kind == TokKind::Close ? k.delim_span : k.span);
}

// Where `async` goes for the `fn` at token i: before the `unsafe`, `safe`
// and ABI that may stand between; kNoOrigin when it is async already.
uint32_t async_position(const Tree& t, uint32_t begin, uint32_t i) {
  uint32_t at = i;
  while (at > begin) {
    uint32_t prev = at - 1;
    if (is_ident(t, prev, "unsafe") || is_ident(t, prev, "safe") || is_ident(t, prev, "extern") ||
        t.tok(prev).kind == TokKind::Literal) {
      at = prev;
      continue;
    }
    if (is_ident(t, prev, "async")) return kNoOrigin;
    break;
  }
  return at;
}

// The item's text with `async ` inserted before each named function.
std::string seed_text(const Tree& t, const SourceMap& map, std::string_view source, TokenRange item) {
  const ByteRange whole{token_bytes(t, map, item.begin).lo, token_bytes(t, map, item.end - 1).hi};
  Vec<uint32_t> inserts;  // byte offsets
  for (uint32_t i = item.begin; i + 1 < item.end; ++i) {
    if (!is_ident(t, i, "fn") || t.tok(i + 1).kind != TokKind::Ident) continue;
    uint32_t at = async_position(t, item.begin, i);
    if (at != kNoOrigin) inserts.push_back(token_bytes(t, map, at).lo);
  }
  std::string out;
  uint32_t pos = whole.lo;
  for (uint32_t at : inserts) {
    out.append(source.substr(pos, at - pos));
    out += "async ";
    pos = at;
  }
  out.append(source.substr(pos, whole.hi - pos));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: fuzz-item-seeds CORPUS_DIR OUT_DIR [MAX_ITEMS]\n");
    return 2;
  }
  const std::filesystem::path corpus = argv[1], out_dir = argv[2];
  const size_t max_items = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 3000;
  Vec<std::filesystem::path> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(corpus, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file() && it->path().extension() == ".rs") files.push_back(it->path());
  }
  if (ec) {
    std::fprintf(stderr, "fuzz-item-seeds: %s: %s\n", corpus.c_str(), ec.message().c_str());
    return 1;
  }
  std::sort(files.begin(), files.end());

  Vec<std::string> seeds;
  std::set<size_t> seen;
  for (const auto& path : files) {
    SourceRead read = read_source_file(path.string());
    if (!read.ok) continue;
    Tree tree;
    SourceMap map;
    if (!lex(read.text, tree, map).ok()) continue;
    for (TokenRange item : find_trait_and_impl_items(tree, 0, static_cast<uint32_t>(tree.tokens.size()))) {
      if (item.end <= item.begin) continue;
      std::string text = seed_text(tree, map, read.text, item);
      if (text.size() > kMaxItemBytes || !seen.insert(std::hash<std::string>{}(text)).second) continue;
      seeds.push_back(std::move(text));
    }
  }

  std::filesystem::create_directories(out_dir, ec);
  const size_t step = seeds.size() > max_items && max_items > 0 ? seeds.size() / max_items + 1 : 1;
  size_t written = 0;
  for (size_t i = 0; i < seeds.size(); i += step) {
    char name[32];
    std::snprintf(name, sizeof name, "%016zx.rs", std::hash<std::string>{}(seeds[i]));
    std::ofstream(out_dir / name, std::ios::binary) << seeds[i];
    ++written;
  }
  std::printf("fuzz-item-seeds: %zu items from %zu files, %zu written to %s\n", seeds.size(), files.size(),
              written, out_dir.c_str());
  return 0;
}
