#include "src/parse.h"

#include "syntax/parser.h"
#include "syntax/print.h"
#include "syntax/views.h"

namespace tamblet {

namespace {

Result<Item> parse_item_at(Parser& p) {
  Tree& t = p.tree();
  // The outer attributes go straight into the node; its kind is settled by
  // the keyword that follows them.
  NodeId node = t.new_node(NodeKind::Trait);
  TRY(p.parse_outer_attrs(node));
  Lookahead look(p);
  // `unsafe` stays in the input for the item grammar: the choice is made by
  // the keyword after it, asked on a fork with a fresh record.
  Parser after_unsafe(p);
  bool is_unsafe = look.keyword("unsafe");
  if (is_unsafe) after_unsafe.bump();
  Lookahead look_after_unsafe(after_unsafe);
  Lookahead& choice = is_unsafe ? look_after_unsafe : look;
  const Parser& at = is_unsafe ? after_unsafe : p;
  // A visibility that a macro's `$vis` fragment made counts as `pub`.
  if (choice.ask(at.peek_vis(), "`pub`") || choice.keyword("trait")) {
    ASSIGN_OR_RETURN(NodeId trait, p.parse_trait(node));
    return Item{Item::Kind::Trait, trait};
  }
  if (choice.keyword("impl")) {
    t.node(node).kind = NodeKind::Impl;
    ASSIGN_OR_RETURN(NodeId impl, p.parse_impl(node));
    // The trait is there exactly when the `for` token is.
    if (!ImplView(t, impl).is_trait_impl()) return Error::at(SpanId::call_site(), "expected a trait impl");
    return Item{Item::Kind::Impl, impl};
  }
  return choice.error();
}

}  // namespace

Result<Item> parse_annotated_item(Tree& tree, uint32_t begin, uint32_t end) {
  Result<Item> lenient = parse_whole(tree, begin, end, SpanId::call_site(), [](Parser& p) {
    p.shared().keyword_names = true;
    return parse_item_at(p);
  });
  if (lenient.ok()) return lenient;
  // Failed anyway: the strict parse's error, which stops at the first such
  // word (the compiler's own error, with nothing of ours added).
  return parse_item_strictly(tree, begin, end);
}

Result<Item> parse_item_strictly(Tree& tree, uint32_t begin, uint32_t end) {
  return parse_whole(tree, begin, end, SpanId::call_site(), [](Parser& p) { return parse_item_at(p); });
}

void print_item(Tree& tree, const Item& item, Vec<uint32_t>& out) {
  // The output is about as long as the tokens made for it: one allocation.
  out.reserve(out.size() + tree.tokens.size());
  print_node(tree, item.node, out);
}

}  // namespace tamblet
