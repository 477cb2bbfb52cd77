// The core alone: every annotated item of the given files goes through the C
// entry point exactly as the host would send it (load, parse, expand, print,
// encode), repeatedly, and the best pass is reported. Also counts what the
// output is made of: how much comes back as the compiler's own objects (REUSE
// of a token or of a whole group) and how much the host must build.
//
// usage: tamblet_expand_bench [--min-time SECONDS] FILE...
// Each FILE holds items only (bench/gen_crate.py --items-only). One line per
// file, fields separated by spaces:
//   file tokens items best_ns median_ns reuse_tokens reuse_groups
//   reused_input_tokens new_tokens new_groups repeats whole_streams_left
// whole_streams_left: the stretches of a new group's children that are the
// whole contents of an input group, token tree by token tree, which the host
// could hand back as that group's stream instead of tree by tree.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/keep_freed_memory.h"
#include "syntax/vec.h"
#include "text/lexer.h"
#include "text/source_map.h"
#include "syntax/tree.h"
#include "tamblet_abi.h"
#include "text/std_text.h"

using namespace tamblet;

namespace {

// One item as the host would flatten it: its records and its own text.
struct ItemStream {
  Vec<tb_record> records;
  std::string text;
  tb_stream stream() const {
    return tb_stream{records.data(), static_cast<uint32_t>(records.size()), text.data(),
                     static_cast<uint32_t>(text.size()), span_count};
  }
  uint32_t span_count = 0;
};

ItemStream flatten(const Tree& tree, uint32_t begin, uint32_t end, uint32_t span_count) {
  ItemStream s;
  s.span_count = span_count;
  for (uint32_t k = begin; k < end; ++k) {
    const Token& t = tree.tok(k);
    tb_record r{};
    r.kind = static_cast<uint8_t>(t.kind);
    r.delim = static_cast<uint8_t>(t.delim);
    r.spacing = static_cast<uint8_t>(t.spacing);
    r.raw = t.raw ? 1 : 0;
    std::string_view text = std_view(tree.text_of(k));
    r.text_off = static_cast<uint32_t>(s.text.size());
    r.text_len = static_cast<uint32_t>(text.size());
    s.text += text;
    r.span = t.span.raw;
    if (t.kind == TokKind::Open || t.kind == TokKind::Close) {
      r.aux = t.delim_span.raw;
      r.match = t.match - begin;
    }
    s.records.push_back(r);
  }
  return s;
}

// The items of a file: each runs up to and including a top-level brace group
// or `;` (the generator writes traits and impls only).
Vec<ItemStream> split_items(const Tree& tree, uint32_t span_count) {
  Vec<ItemStream> items;
  uint32_t begin = 0;
  const uint32_t n = static_cast<uint32_t>(tree.tokens.size());
  for (uint32_t i = 0; i < n; i = tree.tree_end(i)) {
    const Token& t = tree.tok(i);
    bool ends = (t.kind == TokKind::Open && t.delim == Delim::Brace) ||
                (t.kind == TokKind::Punct && tree.text_of(i) == ";");
    if (!ends) continue;
    items.push_back(flatten(tree, begin, tree.tree_end(i), span_count));
    begin = tree.tree_end(i);
  }
  return items;
}

struct Counts {
  uint64_t reuse_tokens = 0, reuse_groups = 0, reused_input = 0, new_tokens = 0, new_groups = 0,
           repeats = 0, whole_streams_left = 0;
};

// The children of the new group opened at output record `open` that are, one
// after the other, REUSE records of every token tree of one input group's
// contents.
uint64_t whole_streams_in(const tb_output& out, const ItemStream& in, uint32_t open) {
  uint64_t found = 0;
  const uint32_t end = out.records[open].match;
  for (uint32_t k = open + 1; k < end;) {
    const tb_record& r = out.records[k];
    if (r.kind == TB_REUSE && r.aux > 0 && in.records[r.aux - 1].kind == TB_OPEN) {
      // Children k, k + 1, … reusing the trees of the input group before r.aux.
      const uint32_t input_close = in.records[r.aux - 1].match;
      uint32_t next = r.aux, j = k;
      while (j < end && next < input_close && out.records[j].kind == TB_REUSE && out.records[j].aux == next) {
        const tb_record& tree = in.records[next];
        next = tree.kind == TB_OPEN ? tree.match + 1 : next + 1;
        ++j;
      }
      if (next == input_close) {
        ++found;
        k = j;
        continue;
      }
    }
    k = r.kind == TB_OPEN ? r.match + 1 : k + 1;
  }
  return found;
}

void count(const tb_output& out, const ItemStream& in, Counts& c) {
  for (uint32_t i = 0; i < out.count; ++i) {
    const tb_record& r = out.records[i];
    switch (r.kind) {
      case TB_REUSE: {
        const tb_record& src = in.records[r.aux];
        if (src.kind == TB_OPEN) {
          ++c.reuse_groups;
          c.reused_input += src.match - r.aux + 1;
        } else {
          ++c.reuse_tokens;
          ++c.reused_input;
        }
        break;
      }
      case TB_OPEN:
        ++c.new_groups;
        c.whole_streams_left += whole_streams_in(out, in, i);
        break;
      case TB_REPEAT: ++c.repeats; break;
      case TB_CLOSE:
      case TB_RUN:
      case TB_RUN_END:
      case TB_RUN_REPEAT: break;
      default: ++c.new_tokens; break;
    }
  }
}

// One pass over every item; returns its time in nanoseconds.
uint64_t pass(const Vec<ItemStream>& items, Counts* counts) {
  const tb_stream args{nullptr, 0, nullptr, 0, 0};
  auto start = std::chrono::steady_clock::now();
  for (const ItemStream& item : items) {
    tb_stream in = item.stream();
    tb_stream a = args;
    a.span_count = in.span_count;
    tb_output out{};
    if (tamblet_expand(&a, &in, &out) != 0) {
      std::fprintf(stderr, "the core produced no output\n");
      std::exit(1);
    }
    if (counts) count(out, item, *counts);
    tamblet_free_output(&out);
  }
  auto end = std::chrono::steady_clock::now();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
}

}  // namespace

int main(int argc, char** argv) {
  keep_freed_memory();
  double min_time = 0.5;
  Vec<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--min-time" && i + 1 < argc) {
      min_time = std::atof(argv[++i]);
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: tamblet_expand_bench [--min-time SECONDS] FILE...\n");
    return 2;
  }
  for (const std::string& file : files) {
    std::ifstream f(file, std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "cannot read %s\n", file.c_str());
      return 1;
    }
    std::stringstream buf;
    buf << f.rdbuf();
    const std::string source = buf.str();
    Tree tree;
    SourceMap map;
    if (!lex(source, tree, map).ok()) {
      std::fprintf(stderr, "%s does not lex\n", file.c_str());
      return 1;
    }
    const auto span_count = static_cast<uint32_t>(map.size());
    Vec<ItemStream> items = split_items(tree, span_count);

    Counts counts;
    Vec<uint64_t> times{pass(items, &counts)};
    uint64_t total = times.back();
    while (total < static_cast<uint64_t>(min_time * 1e9) || times.size() < 5) {
      times.push_back(pass(items, nullptr));
      total += times.back();
    }
    std::sort(times.begin(), times.end());
    std::printf("%s %zu %zu %llu %llu %llu %llu %llu %llu %llu %llu %llu\n", file.c_str(), tree.tokens.size(),
                items.size(), static_cast<unsigned long long>(times.front()),
                static_cast<unsigned long long>(times[times.size() / 2]),
                static_cast<unsigned long long>(counts.reuse_tokens),
                static_cast<unsigned long long>(counts.reuse_groups),
                static_cast<unsigned long long>(counts.reused_input),
                static_cast<unsigned long long>(counts.new_tokens),
                static_cast<unsigned long long>(counts.new_groups),
                static_cast<unsigned long long>(counts.repeats),
                static_cast<unsigned long long>(counts.whole_streams_left));
  }
  return 0;
}
