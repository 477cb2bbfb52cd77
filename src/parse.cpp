// TEMPORARY stand-in until the item grammar lands (the `items` work replaces
// this whole file): the item is held unparsed, one raw tree per top-level
// token tree, so it prints back token for token.
#include "src/parse.h"

#include "syntax/print.h"

namespace tamblet {

Result<Item> parse_annotated_item(Tree& tree, uint32_t begin, uint32_t end) {
  NodeId held = tree.new_node(NodeKind::Verbatim);
  for (uint32_t i = begin; i < end; i = tree.tree_end(i)) {
    tree.node(held).children.push_back(Child::tree(i));
  }
  return Item{Item::Kind::Trait, held};
}

void print_item(Tree& tree, const Item& item, std::vector<uint32_t>& out) {
  print_node(tree, item.node, out);
}

}  // namespace tamblet
