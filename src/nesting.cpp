#include "src/nesting.h"

#include <string>
#include <utility>
#include <vector>

namespace tamblet {

Status check_rewrite_nesting(const Tree& tree, NodeId method) {
  // Depth first, in source order, over an explicit stack: the first node found
  // past the bound is the first one in the text.
  std::vector<std::pair<NodeId, int>> pending;
  pending.reserve(64);  // a method's usual breadth: one allocation
  pending.push_back({method, 0});
  while (!pending.empty()) {
    const auto [n, depth] = pending.back();
    pending.pop_back();
    if (depth > kMaxRewriteNesting) {
      uint32_t at = tree.first_token(n);
      SpanId span = SpanId::call_site();
      if (at != kNoOrigin) {
        const Token& t = tree.tok(at);
        span = t.kind == TokKind::Open ? t.delim_span : t.span;
      }
      return Error::at(span, "nesting too deep: more than " + std::to_string(kMaxRewriteNesting) +
                                 " levels in an `async fn` that the attribute rewrites");
    }
    const auto& kids = tree.node(n).children;
    for (size_t i = kids.size(); i-- > 0;) {
      if (kids[i].is_node()) pending.push_back({kids[i].as_node(), depth + 1});
    }
  }
  return {};
}

}  // namespace tamblet
