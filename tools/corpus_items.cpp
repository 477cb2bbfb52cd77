#include "tools/corpus_items.h"

#include "src/parse.h"
#include "syntax/parser.h"
#include "syntax/print.h"
#include "text/std_text.h"
#include "tools/item_scan.h"
#include "tools/parsed_source.h"
#include "tools/round_trip.h"

namespace tamblet {

namespace {

std::string position(const ParsedSource& src, uint32_t token) {
  const Token& t = src.tree.tok(token);
  SpanId span = t.kind == TokKind::Open || t.kind == TokKind::Close ? t.delim_span : t.span;
  LineCol lc = src.map.line_col(src.map.range(span).lo);
  return std::to_string(lc.line) + ":" + std::to_string(lc.col);
}

// What the annotated item refuses by design although the language has it:
// inherent impls, and the forms its first keyword does not admit (`default
// impl`, `auto trait` without `unsafe`, unstable `const trait` and `const
// impl`). These are checked with the plain item grammar instead.
bool refused_by_design(const Error& e) {
  return e.message == "expected a trait impl" ||
         e.message == "expected one of: `unsafe`, `pub`, `trait`, `impl`" ||
         e.message == "expected one of: `pub`, `trait`, `impl`";
}

Mismatch parse_failure(const ParsedSource& src, const Error& e) {
  LineCol lc = error_position(src, e);
  return Mismatch{true, kNoOrigin,
                  std::to_string(lc.line) + ":" + std::to_string(lc.col) + ": " + e.message};
}

// Parses tokens [r.begin, r.end) alone as one item and prints it back: as the
// annotated item where it takes the item, else with the item grammar.
Mismatch check_item(ParsedSource& src, TokenRange r, ItemCheckCounts& counts) {
  Vec<uint32_t> printed;
  // A trait alias (`trait A = B;`) is not a trait definition.
  bool plain_item = src.tree.tok(r.end - 1).kind != TokKind::Close;
  if (!plain_item) {
    Result<Item> item = parse_annotated_item(src.tree, r.begin, r.end);
    if (item.ok()) {
      ++counts.annotated;
      print_item(src.tree, *item, printed);
    } else if (refused_by_design(item.error())) {
      plain_item = true;
    } else {
      return parse_failure(src, item.error());
    }
  }
  if (plain_item) {
    // Errors at the end of the range stand after the item's closing delimiter.
    const Token& last = src.tree.tok(r.end - 1);
    SpanId scope = last.kind == TokKind::Close ? last.delim_span : last.span;
    auto plain = parse_whole(src.tree, r.begin, r.end, scope,
                             [](Parser& p) { return p.parse_item(); });
    if (!plain.ok()) return parse_failure(src, plain.error());
    print_node(src.tree, *plain, printed);
  }
  Mismatch m = check_prints_back(printed, r.begin, r.end);
  if (m.found && m.token != kNoOrigin && m.token < src.token_count) {
    m.message = position(src, m.token) + ": " + m.message;
  }
  return m;
}

}  // namespace

ItemCheckCounts check_trait_and_impl_items(std::string_view text, Vec<std::string>& problems) {
  ItemCheckCounts counts;
  ParsedSource src;
  Status lexed = lex_source(text, src);
  counts.tokens = src.token_count;
  if (!lexed.ok()) {
    LineCol lc = error_position(src, lexed.error());
    problems.push_back(std::to_string(lc.line) + ":" + std::to_string(lc.col) + ": lex: " +
                       lexed.error().message);
    return counts;
  }
  for (TokenRange r : find_trait_and_impl_items(src.tree, 0, src.token_count)) {
    ++counts.items;
    Mismatch m = check_item(src, r, counts);
    if (m.found) {
      ++counts.failed;
      problems.push_back(position(src, r.begin) + ": item: " + m.message);
    }
  }
  return counts;
}

}  // namespace tamblet
