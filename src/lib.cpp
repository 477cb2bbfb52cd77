#include "src/lib.h"

#include "src/args.h"
#include "src/expand.h"
#include "src/parse.h"
#include "syntax/parser.h"

namespace tamblet {

void render_error(Tree& tree, const Error& error, Vec<uint32_t>& out) {
  // The compiler has reported it, at the same token: a compile_error! there
  // would only say it a second time (it cannot carry the compiler's label,
  // so the two are not merged).
  if (error.compiler_reports_it) return;
  const SpanId start = error.start;
  const SpanId end = error.end;
  out.push_back(tree.new_punct(':', Spacing::Joint, start));
  out.push_back(tree.new_punct(':', Spacing::Alone, start));
  out.push_back(tree.new_ident("core", start));
  out.push_back(tree.new_punct(':', Spacing::Joint, start));
  out.push_back(tree.new_punct(':', Spacing::Alone, start));
  out.push_back(tree.new_ident("compile_error", start));
  out.push_back(tree.new_punct('!', Spacing::Alone, start));
  uint32_t open = tree.new_open(Delim::Brace, end);
  uint32_t message = tree.new_string_literal(error.message, end);
  uint32_t close = tree.new_close(Delim::Brace, end, open);
  out.push_back(open);
  out.push_back(message);
  out.push_back(close);
}

Vec<uint32_t> tamblet(Tree& tree, TokenRange args_range, TokenRange item_range) {
  Vec<uint32_t> out;
  Result<Args> args = parse_whole(tree, args_range.begin, args_range.end, SpanId::call_site(),
                                  [](Parser& p) { return Args::parse(p); });
  if (!args.ok()) {
    render_error(tree, args.error(), out);
    return out;
  }
  Result<Item> item = parse_annotated_item(tree, item_range.begin, item_range.end);
  if (!item.ok()) {
    render_error(tree, item.error(), out);
    return out;
  }
  // The expansion fails only on a method nested too deeply to rewrite (at the
  // offending token) or on an internal error (at the call site); either is
  // rendered like the others: one compile error, and no item.
  Status expanded = expand(tree, *item, args->local);
  if (!expanded.ok()) {
    render_error(tree, expanded.error(), out);
    return out;
  }
  print_item(tree, *item, out);
  return out;
}

}  // namespace tamblet
