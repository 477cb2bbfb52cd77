// Attributes and visibility.
#include "syntax/parser.h"

namespace tamblet {

namespace {

// `#` followed by the bracket group of an outer attribute (`inner` false) or
// by `!` and the bracket group of an inner attribute.
bool at_attr(const Parser& p, bool inner) {
  if (!p.peek_punct('#')) return false;
  if (inner) return p.peek_punct('!', 1) && p.peek_group(Delim::Bracket, 2);
  return p.peek_group(Delim::Bracket, 1);
}

// The path of an attribute and, raw, whatever follows it (`= "text"`,
// `(list)`, any tokens).
Status parse_attr_body(Parser& p, NodeId attr) {
  if (p.peek_group(Delim::None)) {
    // `#[$meta]` from a macro: the fragment is kept as it is.
    while (!p.at_end()) p.bump_tree_into(attr);
    return {};
  }
  ASSIGN_OR_RETURN(NodeId path, p.parse_path(Parser::PathStyle::Mod));
  p.add_node(attr, path);
  while (!p.at_end()) p.bump_tree_into(attr);
  return {};
}

}  // namespace

Status Parser::parse_outer_attrs(NodeId owner) {
  while (at_attr(*this, false)) {
    ASSIGN_OR_RETURN(NodeId attr, parse_attr());
    add_node(owner, attr);
  }
  return {};
}

Status Parser::parse_inner_attrs(NodeId owner) {
  while (at_attr(*this, true)) {
    ASSIGN_OR_RETURN(NodeId attr, parse_attr());
    add_node(owner, attr);
  }
  return {};
}

Result<NodeId> Parser::parse_attr() {
  NodeId attr = tree().new_node(NodeKind::Attr);
  TRY(expect_puncts(attr, "#"));
  if (peek_punct('!')) bump_into(attr);
  ASSIGN_OR_RETURN(Parser in, open_group(attr, Delim::Bracket));
  // `#[unsafe(path args)]`: the inner group is parsed too, so that analyses
  // see the path either way.
  if (in.peek_keyword("unsafe") && in.peek_group(Delim::Paren, 1)) {
    in.bump_into(attr);
    ASSIGN_OR_RETURN(Parser un, in.open_group(attr, Delim::Paren));
    TRY(parse_attr_body(un, attr));
    in.close_group(attr, un);
  } else {
    TRY(parse_attr_body(in, attr));
  }
  close_group(attr, in);
  return attr;
}

namespace {

// `pub` and its restriction, into the Vis node.
Status parse_pub(Parser& p, NodeId vis) {
  TRY(p.expect_keyword(vis, "pub"));
  // `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`. Any other group
  // after `pub` belongs to what follows (a tuple field's type `pub (u8, u8)`).
  if (!p.peek_group(Delim::Paren)) return {};
  Parser look = p.peek_into_group();
  bool restricted = look.peek_keyword("in") ||
                    ((look.peek_keyword("crate") || look.peek_keyword("self") ||
                      look.peek_keyword("super")) &&
                     look.peek_index(1) == kNoOrigin);
  if (!restricted) return {};
  ASSIGN_OR_RETURN(Parser in, p.open_group(vis, Delim::Paren));
  if (in.peek_keyword("in")) {
    in.bump_into(vis);
    ASSIGN_OR_RETURN(NodeId path, in.parse_path(Parser::PathStyle::Mod));
    p.add_node(vis, path);
  } else {
    in.bump_into(vis);
  }
  p.close_group(vis, in);
  return {};
}

}  // namespace

bool Parser::peek_vis() const {
  if (peek_keyword("pub")) return true;
  // A macro's `$vis` fragment: an invisible group, empty when the
  // visibility was.
  if (!peek_group(Delim::None)) return false;
  Parser in = peek_into_group();
  return in.at_end() || in.peek_keyword("pub");
}

Status Parser::parse_vis(NodeId owner) {
  if (!peek_vis()) return {};
  NodeId vis = tree().new_node(NodeKind::Vis);
  if (peek_group(Delim::None)) {
    ASSIGN_OR_RETURN(Parser in, open_group(vis, Delim::None));
    if (!in.at_end()) TRY(parse_pub(in, vis));
    close_group(vis, in);
  } else {
    TRY(parse_pub(*this, vis));
  }
  add_node(owner, vis);
  return {};
}

}  // namespace tamblet
