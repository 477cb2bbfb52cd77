/*
 * Parses a bodiless function into a single Fn node, filled in source order, and answers queries
 * and prints from that node alone.
 */
#include "src/verbatim.h"

#include "syntax/parser.h"
#include "syntax/print.h"

namespace tamblet {

bool VerbatimFn::is_async(const Tree& tree) const {
  NodeId sig = signature(tree);
  // A node without a signature counts as not async, and is never searched.
  return sig.valid() && tree.find_token(sig, "async") >= 0;
}

Result<VerbatimFn> parse_verbatim_fn(Tree& tree, uint32_t begin, uint32_t end) {
  return parse_whole(tree, begin, end, SpanId::call_site(), [](Parser& p) -> Result<VerbatimFn> {
    NodeId fn = p.tree().new_node(NodeKind::Fn);
    TRY(p.parse_outer_attrs(fn));
    TRY(p.parse_vis(fn));
    if (p.peek_keyword("default")) p.bump_into(fn);
    ASSIGN_OR_RETURN(NodeId sig, p.parse_signature());
    // The signature comes back as a node of its own; VerbatimFn::signature finds it only once it
    // hangs under `fn`.
    p.add_node(fn, sig);
    TRY(p.expect_puncts(fn, ";"));
    return VerbatimFn{fn};
  });
}

void print_verbatim_fn(Tree& tree, const VerbatimFn& fn, std::vector<uint32_t>& out) {
  print_node(tree, fn.node, out);
}

}  // namespace tamblet
