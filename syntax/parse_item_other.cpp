// Items other than functions, traits, impls, consts, type aliases and macros:
// structs, enums, unions, modules, `use`, `extern crate`, extern blocks,
// statics, and whole files.
#include "syntax/parser.h"

namespace tamblet {

namespace {

// Attr* Vis? `unsafe`? ( ident `:` )? Type ( `=` Expr )?
Result<NodeId> parse_field(Parser& p, bool named) {
  // Children are added in source order: attributes, visibility, name, `:`, type, then `=` and a
  // default. Each `TRY` or `ASSIGN_OR_RETURN` leaves at the first error, so a half-filled node is
  // not handed back to the caller.
  Tree& t = p.tree();
  NodeId f = t.new_node(NodeKind::Field);
  TRY(p.parse_outer_attrs(f));
  TRY(p.parse_vis(f));
  if (named) {
    // `unsafe` names an unsafe field only before `name:`; a tuple field
    // starting with `unsafe` is a type (`unsafe fn()`).
    if (p.peek_keyword("unsafe") && p.peek_ident(1) && p.peek_punct(':', 2)) p.bump_into(f);
    TRY(p.expect_ident(f));
    if (!p.peek_single_colon()) return p.error_here("expected `:`");
    p.bump_into(f);
  }
  ASSIGN_OR_RETURN(NodeId ty, p.parse_type());
  p.add_node(f, ty);
  // A default is read for named fields only. After a tuple field the `=` stays unread, and
  // parse_fields reports it as "expected `,` or `)`".
  if (named && p.peek_punct('=')) {
    p.bump_into(f);
    ASSIGN_OR_RETURN(NodeId value, p.parse_expr());
    p.add_node(f, value);
  }
  return f;
}

// { Field ,-list } or ( Field ,-list ).
Result<NodeId> parse_fields(Parser& p, bool named) {
  Tree& t = p.tree();
  NodeId n = t.new_node(named ? NodeKind::FieldsNamed : NodeKind::FieldsTuple);
  ASSIGN_OR_RETURN(Parser inner, p.open_group(n, named ? Delim::Brace : Delim::Paren));
  while (!inner.at_end()) {
    ASSIGN_OR_RETURN(NodeId f, parse_field(inner, named));
    p.add_node(n, f);
    // Either this break or the loop condition ends the list, so a trailing comma is optional:
    // `(u8, u16)` and `(u8, u16,)` both give two fields. An empty group gives none.
    if (inner.at_end()) break;
    if (!inner.peek_punct(',')) return inner.error_here(named ? "expected `,` or `}`" : "expected `,` or `)`");
    inner.bump_into(n);
  }
  p.close_group(n, inner);
  return n;
}

// Attr* Vis? ident ( FieldsNamed | FieldsTuple )? ( `=` Expr )?
Result<NodeId> parse_variant(Parser& p) {
  Tree& t = p.tree();
  NodeId v = t.new_node(NodeKind::Variant);
  TRY(p.parse_outer_attrs(v));
  TRY(p.parse_vis(v));
  TRY(p.expect_ident(v));
  // A variant with neither group is a unit variant. The `=` check below comes after the fields and
  // does not depend on them, so `A(u8) = 3` parses too, with the FieldsTuple node ahead of the
  // `=`.
  if (p.peek_group(Delim::Brace) || p.peek_group(Delim::Paren)) {
    ASSIGN_OR_RETURN(NodeId fields, parse_fields(p, p.peek_group(Delim::Brace)));
    p.add_node(v, fields);
  }
  if (p.peek_punct('=')) {
    p.bump_into(v);
    ASSIGN_OR_RETURN(NodeId discriminant, p.parse_expr());
    p.add_node(v, discriminant);
  }
  return v;
}

// `{` Attr(inner)* items `}` into owner.
Status parse_item_body(Parser& p, NodeId owner) {
  ASSIGN_OR_RETURN(Parser inner, p.open_group(owner, Delim::Brace));
  // Inner attributes are read once, ahead of the items, and go to the owner itself, since
  // `#![...]` applies to the enclosing module or extern block.
  TRY(inner.parse_inner_attrs(owner));
  while (!inner.at_end()) {
    ASSIGN_OR_RETURN(NodeId item, inner.parse_item());
    p.add_node(owner, item);
  }
  p.close_group(owner, inner);
  return {};
}

// ( `as` ( ident | `_` ) )?
Status parse_opt_rename(Parser& p, NodeId owner) {
  // Without `as` nothing is consumed and the result is success, so callers can call this
  // unconditionally.
  if (!p.peek_keyword("as")) return {};
  p.bump_into(owner);
  return p.expect_ident(owner);
}

// ( `:` `:` )? ( ident `:` `:` )* ( ident rename? | `*` | { UseTree ,-list } )
Result<NodeId> parse_use_tree(Parser& p) {
  // Each nested brace group recurses into this function, so the guard must stay alive for the
  // whole call; too deep a nesting comes back as an error.
  Parser::DepthGuard guard(p, Nest::UseGroup);
  if (!guard.ok()) return guard.error();
  Tree& t = p.tree();
  NodeId n = t.new_node(NodeKind::UseTree);
  if (p.peek_puncts("::")) {
    p.bump_into(n);
    p.bump_into(n);
  }
  // A path stays flat in one UseTree, and only braces create child nodes. For `a::b::{c, d}`, two
  // rounds add `a`, `::`, `b`, `::` to this node, and the third opens the group and adds one
  // UseTree for `c` and one for `d`.
  for (;;) {
    if (p.peek_punct('*')) {
      p.bump_into(n);
      return n;
    }
    if (p.peek_group(Delim::Brace)) {
      ASSIGN_OR_RETURN(Parser inner, p.open_group(n, Delim::Brace));
      while (!inner.at_end()) {
        ASSIGN_OR_RETURN(NodeId sub, parse_use_tree(inner));
        p.add_node(n, sub);
        if (inner.at_end()) break;
        if (!inner.peek_punct(',')) return inner.error_here("expected `,` or `}`");
        inner.bump_into(n);
      }
      p.close_group(n, inner);
      return n;
    }
    if (!p.peek_ident()) return p.error_here("expected identifier, `*` or `{`");
    p.bump_into(n);
    // Only the last segment may be renamed. In `use a as b::c;` the tree ends after `b`, and
    // parse_use then fails on the `::` with "expected `;`".
    if (!p.peek_puncts("::")) {
      TRY(parse_opt_rename(p, n));
      return n;
    }
    p.bump_into(n);
    p.bump_into(n);
  }
}

}  // namespace

Result<NodeId> Parser::parse_struct(NodeId node) {
  Tree& t = tree();
  // The node comes from the caller; this sets its kind and appends to it, so children it already
  // has stay in front.
  t.node(node).kind = NodeKind::Struct;
  TRY(expect_keyword(node, "struct"));
  TRY(expect_ident(node));
  TRY(parse_opt_generics(node));
  // The where clause sits on different sides of the fields: `struct S<T>(T) where T: Copy;` but
  // `struct S<T> where T: Copy { x: T }`. Only the brace form ends without `;`; tuple and unit
  // structs share the check at the end.
  if (peek_group(Delim::Paren)) {
    ASSIGN_OR_RETURN(NodeId fields, parse_fields(*this, false));
    add_node(node, fields);
    TRY(parse_opt_where_clause(node));
  } else {
    TRY(parse_opt_where_clause(node));
    if (peek_group(Delim::Brace)) {
      ASSIGN_OR_RETURN(NodeId fields, parse_fields(*this, true));
      add_node(node, fields);
      return node;
    }
  }
  if (!peek_punct(';')) return error_here("expected `;`");
  bump_into(node);
  return node;
}

Result<NodeId> Parser::parse_union(NodeId node) {
  Tree& t = tree();
  t.node(node).kind = NodeKind::Union;
  TRY(expect_keyword(node, "union"));
  TRY(expect_ident(node));
  TRY(parse_opt_generics(node));
  TRY(parse_opt_where_clause(node));
  // Fields are mandatory and always named here, so there is no `;` form as in parse_struct.
  ASSIGN_OR_RETURN(NodeId fields, parse_fields(*this, true));
  add_node(node, fields);
  return node;
}

Result<NodeId> Parser::parse_enum(NodeId node) {
  Tree& t = tree();
  t.node(node).kind = NodeKind::Enum;
  TRY(expect_keyword(node, "enum"));
  TRY(expect_ident(node));
  TRY(parse_opt_generics(node));
  TRY(parse_opt_where_clause(node));
  ASSIGN_OR_RETURN(Parser inner, open_group(node, Delim::Brace));
  while (!inner.at_end()) {
    ASSIGN_OR_RETURN(NodeId v, parse_variant(inner));
    add_node(node, v);
    // As in parse_fields, the comma after the last variant is optional, and the commas are kept as
    // children of the enum node.
    if (inner.at_end()) break;
    if (!inner.peek_punct(',')) return inner.error_here("expected `,` or `}`");
    inner.bump_into(node);
  }
  close_group(node, inner);
  return node;
}

Result<NodeId> Parser::parse_mod(NodeId node) {
  tree().node(node).kind = NodeKind::Mod;
  if (peek_keyword("unsafe")) bump_into(node);
  TRY(expect_keyword(node, "mod"));
  TRY(expect_ident(node));
  // `mod name;` yields a node without a body; nothing is loaded from elsewhere here.
  if (peek_punct(';')) {
    bump_into(node);
    return node;
  }
  if (!peek_group(Delim::Brace)) return error_here("expected `;` or `{`");
  TRY(parse_item_body(*this, node));
  return node;
}

Result<NodeId> Parser::parse_use(NodeId node) {
  tree().node(node).kind = NodeKind::Use;
  TRY(expect_keyword(node, "use"));
  ASSIGN_OR_RETURN(NodeId use_tree, parse_use_tree(*this));
  add_node(node, use_tree);
  if (!peek_punct(';')) return error_here("expected `;`");
  bump_into(node);
  return node;
}

Result<NodeId> Parser::parse_extern_crate(NodeId node) {
  tree().node(node).kind = NodeKind::ExternCrate;
  TRY(expect_keyword(node, "extern"));
  TRY(expect_keyword(node, "crate"));
  TRY(expect_ident(node, true));  // `extern crate self as name;`
  TRY(parse_opt_rename(*this, node));
  if (!peek_punct(';')) return error_here("expected `;`");
  bump_into(node);
  return node;
}

Result<NodeId> Parser::parse_foreign_mod(NodeId node) {
  tree().node(node).kind = NodeKind::ForeignMod;
  if (peek_keyword("unsafe")) bump_into(node);
  TRY(expect_keyword(node, "extern"));
  // The ABI is optional, so both `extern {` and `extern "C" {` are accepted.
  if (peek_literal()) bump_into(node);
  if (!peek_group(Delim::Brace)) return error_here("expected `{`");
  TRY(parse_item_body(*this, node));
  return node;
}

Result<NodeId> Parser::parse_static(NodeId node) {
  Tree& t = tree();
  t.node(node).kind = NodeKind::Static;
  if (peek_keyword("unsafe") || peek_keyword("safe")) bump_into(node);
  TRY(expect_keyword(node, "static"));
  if (peek_keyword("mut")) bump_into(node);
  TRY(expect_ident(node));
  if (!peek_single_colon()) return error_here("expected `:`");
  bump_into(node);
  ASSIGN_OR_RETURN(NodeId ty, parse_type());
  add_node(node, ty);
  // The value is optional because parse_foreign_mod reads its items through parse_item as well,
  // and statics in an extern block are declared without one. This function does not check which
  // context it is in.
  if (peek_punct('=')) {
    bump_into(node);
    ASSIGN_OR_RETURN(NodeId value, parse_expr());
    add_node(node, value);
  }
  if (!peek_punct(';')) return error_here("expected `;`");
  bump_into(node);
  return node;
}

Result<NodeId> Parser::parse_file() {
  Tree& t = tree();
  NodeId file = t.new_node(NodeKind::File);
  TRY(parse_inner_attrs(file));
  // Items are read until the input runs out, so an empty file gives a File node without items. The
  // first item that fails ends the whole parse with its error.
  while (!at_end()) {
    ASSIGN_OR_RETURN(NodeId item, parse_item());
    add_node(file, item);
  }
  return file;
}

}  // namespace tamblet
