// Typed views of nodes: the layouts of syntax/nodes.def as accessors.
//
// A view is a tree and a node id, made where it is used and dropped after; it
// reads the node's children each time it is asked, so it stays right while
// the node is edited. An accessor returns the child it names: a node id
// (invalid when the child is absent), a child index (-1 when absent) or a
// token index (kNoOrigin when absent). Views only read; edits go through the
// Tree, and new syntax through syntax/build.h. verify() (examine/) checks
// that the trees follow the layouts these accessors rely on.
//
// The accessors that only name a child are declared with their kind in
// nodes.def and made here, in a class NameFields per kind; the view of a
// kind (NameView) derives from it and adds the accessors that take more.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "syntax/child_range.h"
#include "syntax/str.h"
#include "syntax/tree.h"
#include "syntax/vec.h"

namespace tamblet {

// What every view has: the children and the questions common to all kinds.
class NodeView {
 public:
  NodeView(const Tree& tree, NodeId node) : tree_(&tree), node_(node) {}

  const Tree& tree() const { return *tree_; }
  NodeId id() const { return node_; }
  NodeKind kind() const { return tree_->kind(node_); }
  const Children& children() const { return tree_->node(node_).children; }
  size_t size() const { return children().size(); }

  // Child i when it is a node (of kind k), else invalid.
  NodeId node_at(size_t i) const {
    return i < size() && children()[i].is_node() ? children()[i].as_node() : NodeId{};
  }
  NodeId node_at(size_t i, NodeKind k) const {
    NodeId n = node_at(i);
    return n.valid() && tree_->kind(n) == k ? n : NodeId{};
  }
  // Child i when it is a single token, else kNoOrigin.
  uint32_t token_at(size_t i) const {
    return i < size() && children()[i].is_token() ? children()[i].index : kNoOrigin;
  }
  // Whether child i is a token with text `text` (Tree::child_is).
  bool token_is(size_t i, Str text) const {
    return i < size() && tree_->child_is(children()[i], text);
  }
  // The first child node of kind k, or invalid.
  NodeId first(NodeKind k) const { return tree_->find(node_, k); }
  // The index of the first token child with text `text`, or -1.
  int token(Str text) const { return tree_->find_token(node_, text); }
  // The index of child node n, or -1.
  int index_of(NodeId n) const {
    for (size_t i = 0; i < size(); ++i) {
      if (children()[i].is_node() && children()[i].as_node() == n) return static_cast<int>(i);
    }
    return -1;
  }
  // The number of leading Attr children (the outer attributes).
  size_t attr_count() const {
    size_t count = 0;
    while (node_at(count, NodeKind::Attr).valid()) ++count;
    return count;
  }
  // The child nodes of kind k (or of either kind), in order.
  Vec<NodeId> all(NodeKind k) const { return all(k, k); }
  Vec<NodeId> all(NodeKind k, NodeKind or_k) const {
    Vec<NodeId> out;
    for (const Child& c : children()) {
      if (!c.is_node()) continue;
      NodeKind kind = tree_->kind(c.as_node());
      if (kind == k || kind == or_k) out.push_back(c.as_node());
    }
    return out;
  }

 protected:
  const Tree* tree_;
  NodeId node_;
};

// ---- the accessors nodes.def declares ----------------------------------------

#define VIEW_NODE(name, Kind) \
  NodeId name() const { return first(NodeKind::Kind); }
#define VIEW_NODES(name, Kind) \
  Vec<NodeId> name() const { return all(NodeKind::Kind); }
#define VIEW_NODES2(name, Kind, OrKind) \
  Vec<NodeId> name() const { return all(NodeKind::Kind, NodeKind::OrKind); }
#define VIEW_TOKEN(name, text) \
  int name() const { return token(text); }
#define VIEW_HAS_TOKEN(name, text) \
  bool name() const { return token(text) >= 0; }
#define VIEW_LEADING_TOKEN(name) \
  uint32_t name() const { return token_at(0); }
#define NODE(Name, Nesting, Layout, Accessors) \
  class Name##Fields : public NodeView {       \
   public:                                     \
    using NodeView::NodeView;                  \
    Accessors                                  \
  };
#include "syntax/nodes.def"
#undef NODE

// ---- shared pieces ----------------------------------------------------------

// `'` ident, or from a macro's `$l:lifetime` fragment the same between its
// invisible group's delimiters.
class LifetimeView : public NodeView {
 public:
  using NodeView::NodeView;
  // The name without the apostrophe (`a` for `'a`); "" when malformed.
  Str name() const {
    uint32_t ident = token_at(apostrophe_index() + 1);
    return ident == kNoOrigin ? Str() : tree_->text_of(ident);
  }
  uint32_t apostrophe() const { return token_at(apostrophe_index()); }

 private:
  size_t apostrophe_index() const { return size() == 4 ? 1 : 0; }
};

// `#` `!`? [ … Path tree* ]
class AttrView : public NodeView {
 public:
  using NodeView::NodeView;
  bool is_inner() const { return token_is(1, "!"); }
  // The attribute's path; invalid for `#[unsafe(…)]` (its path sits in the
  // group) and for a macro fragment.
  NodeId path() const { return token("unsafe") >= 0 ? NodeId{} : first(NodeKind::Path); }
};

// Path `!` ident? tree
class MacroCallView : public MacroCallFields {
 public:
  using MacroCallFields::MacroCallFields;
  // The index of the delimited group held raw, or -1.
  int group_at() const {
    for (size_t i = 0; i < size(); ++i) {
      if (children()[i].is_tree()) return static_cast<int>(i);
    }
    return -1;
  }
  // The first token of that group (its Open, or a lone token), or kNoOrigin.
  uint32_t group() const {
    const int i = group_at();
    return i < 0 ? kNoOrigin : children()[static_cast<size_t>(i)].index;
  }
  // The tokens the macro receives, [begin, end): the contents of its group.
  bool stream(uint32_t& begin, uint32_t& end) const {
    int i = group_at();
    if (i < 0) return false;
    uint32_t start = children()[static_cast<size_t>(i)].index;
    if (tree_->tok(start).kind == TokKind::Open) {
      begin = start + 1;
      end = tree_->tok(start).match;
    } else {
      begin = start;
      end = start + 1;
    }
    return true;
  }
};

// ---- paths ------------------------------------------------------------------

// ident ( `:` `:`? GenericArgs | ParenArgs )?
class PathSegmentView : public PathSegmentFields {
 public:
  using PathSegmentFields::PathSegmentFields;
  // Whether the identifier is `text` (not a raw identifier).
  bool is(Str text) const {
    uint32_t i = ident();
    return i != kNoOrigin && tree_->is_ident(i, text);
  }
  // The identifier's text; "" for a raw identifier or none.
  Str name() const {
    uint32_t i = ident();
    if (i == kNoOrigin || tree_->tok(i).kind != TokKind::Ident || tree_->tok(i).raw) return {};
    return tree_->text_of(i);
  }
  // Just the identifier: no generic or parenthesized arguments.
  bool is_bare() const { return size() == 1; }
  // The GenericArgs or ParenArgs after the identifier, or invalid.
  NodeId arguments() const {
    for (const Child& c : children()) {
      if (c.is_node()) return c.as_node();
    }
    return NodeId{};
  }
};

// `:` `:`? PathSegment ( `:` `:` PathSegment )*
class PathView : public PathFields {
 public:
  using PathFields::PathFields;
  // The segment of a path of exactly one segment (a leading `::` allowed),
  // else invalid.
  NodeId single_segment() const {
    NodeId only;
    for (const Child& c : children()) {
      if (!c.is_node() || tree_->kind(c.as_node()) != NodeKind::PathSegment) continue;
      if (only.valid()) return NodeId{};
      only = c.as_node();
    }
    return only;
  }
  // Starts with `::`.
  bool is_global() const { return size() > 0 && !children()[0].is_node(); }
  // One bare segment `name` without a leading `::`.
  bool is_ident(Str name) const {
    NodeId seg = node_at(0, NodeKind::PathSegment);
    if (size() != 1 || !seg.valid()) return false;
    PathSegmentView s(*tree_, seg);
    return s.is_bare() && s.is(name);
  }
};

// `<` GenericArg ,-list `>`
class GenericArgsView : public GenericArgsFields {
 public:
  using GenericArgsFields::GenericArgsFields;
};

// ---- generics and bounds ----------------------------------------------------

// `<` ( LifetimeParam | TypeParam | ConstParam ) ,-list `>`
class GenericsView : public GenericsFields {
 public:
  using GenericsFields::GenericsFields;
  bool has_open() const { return token_is(0, "<"); }
  bool has_close() const { return size() >= 2 && token_is(size() - 1, ">"); }
};

// LifetimeParam: Attr* Lifetime ( `:` Bounds )?
// TypeParam:     Attr* ident ( `:` Bounds )? ( `=` Type )?
class GenericParamView : public NodeView {
 public:
  using NodeView::NodeView;
  bool is_lifetime() const { return kind() == NodeKind::LifetimeParam; }
  // The child index of the name: the Lifetime node or the identifier.
  size_t name_at() const { return attr_count(); }
  NodeId lifetime() const { return first(NodeKind::Lifetime); }
  // Whether a `:` follows the name, and its child index.
  bool has_colon() const { return token_is(colon_at(), ":"); }
  size_t colon_at() const { return name_at() + 1; }
  // The Bounds after the colon, or invalid.
  NodeId bounds() const { return has_colon() ? node_at(colon_at() + 1, NodeKind::Bounds) : NodeId{}; }
};

// ( TraitBound | Lifetime | UseBound ) +-list
class BoundsView : public BoundsFields {
 public:
  using BoundsFields::BoundsFields;
};

// `where` ( PredLifetime | PredType ) ,-list
class WhereClauseView : public NodeView {
 public:
  using NodeView::NodeView;
  // The index of the first predicate child (after `where`).
  static constexpr size_t kFirstPredicate = 1;
  NodeId first_predicate() const {
    for (const Child& c : children()) {
      if (c.is_node()) return c.as_node();
    }
    return NodeId{};
  }
};

// ---- types ------------------------------------------------------------------

// QSelf? Path
class TypePathView : public TypePathFields {
 public:
  using TypePathFields::TypePathFields;
  // The path of a type without a qualified self, else invalid.
  NodeId plain_path() const { return size() == 1 ? node_at(0, NodeKind::Path) : NodeId{}; }
};

// `&` Lifetime? `mut`? Type
class TypeRefView : public TypeRefFields {
 public:
  using TypeRefFields::TypeRefFields;
  // The referenced type is the last child.
  size_t referent_at() const { return size() - 1; }
};

// `(` Type `)`, and the same in an invisible group (TypeParen, TypeGroup)
class TypeParenView : public NodeView {
 public:
  using NodeView::NodeView;
  NodeId inner() const { return node_at(1); }
};

// `impl` Bounds
class TypeImplView : public TypeImplFields {
 public:
  using TypeImplFields::TypeImplFields;
};

// `*` ( `const` | `mut` ) Type
class TypePtrView : public TypePtrFields {
 public:
  using TypePtrFields::TypePtrFields;
  // The pointee's child index (the last child), or -1 when malformed.
  int pointee_at() const { return size() >= 3 ? static_cast<int>(size()) - 1 : -1; }
};

// `-` `>` Type
class ReturnTypeView : public ReturnTypeFields {
 public:
  using ReturnTypeFields::ReturnTypeFields;
  // The arrow's second token (`>`); arrow_start() is the `-`.
  uint32_t arrow_end() const { return token_at(1); }
  // The type's child index, or -1.
  int type_at() const { return size() == 3 && node_at(2).valid() ? 2 : -1; }
  NodeId type() const {
    NodeId t;
    for (const Child& c : children()) {
      if (c.is_node()) t = c.as_node();
    }
    return t;
  }
};

// ---- patterns ---------------------------------------------------------------

// `ref`? `mut`? ident ( `@` Pat )?
class PatIdentView : public PatIdentFields {
 public:
  using PatIdentFields::PatIdentFields;
  // The `mut` token, or kNoOrigin.
  uint32_t mut_token() const {
    const int m = mut_at();
    return m < 0 ? kNoOrigin : token_at(static_cast<size_t>(m));
  }
  bool is_ref() const { return token_is(0, "ref"); }
  // The name's child index: the number of `ref` and `mut` before it.
  size_t name_at() const {
    size_t i = 0;
    while (token_is(i, "ref") || token_is(i, "mut")) ++i;
    return i;
  }
  // The name token, or kNoOrigin.
  uint32_t name() const { return token_at(name_at()); }
};

// ---- functions --------------------------------------------------------------

// Attr* ( `&` Lifetime? )? `mut`? `self` ( `:` Type )?
class ReceiverView : public ReceiverFields {
 public:
  using ReceiverFields::ReceiverFields;
  // The receiver's own `mut` (not one inside its type), or -1.
  int mut_at() const {
    for (size_t i = 0; i < size(); ++i) {
      if (token_is(i, "self")) return -1;
      if (token_is(i, "mut")) return static_cast<int>(i);
    }
    return -1;
  }
  uint32_t self_token() const {
    const int self = self_at();
    return self < 0 ? kNoOrigin : token_at(static_cast<size_t>(self));
  }
  // The receiver's own `mut` token, or kNoOrigin.
  uint32_t mut_token() const {
    const int m = mut_at();
    return m < 0 ? kNoOrigin : token_at(static_cast<size_t>(m));
  }
  // The type of `self: Type`, or invalid for the shorthand forms.
  NodeId type() const {
    int self = self_at();
    if (self < 0) return NodeId{};
    for (size_t i = static_cast<size_t>(self) + 1; i < size(); ++i) {
      if (children()[i].is_node()) return children()[i].as_node();
    }
    return NodeId{};
  }
};

// Attr* ( Pat `:` )? Type
class FnArgView : public NodeView {
 public:
  using NodeView::NodeView;
  // The pattern; invalid for a pattern-less 2015 argument.
  NodeId pat() const {
    for (size_t i = 0; i + 1 < size(); ++i) {
      if (!children()[i].is_node() || tree_->kind(children()[i].as_node()) == NodeKind::Attr) continue;
      return token_is(i + 1, ":") ? children()[i].as_node() : NodeId{};
    }
    return NodeId{};
  }
  NodeId type() const {
    for (size_t i = size(); i-- > 0;) {
      if (children()[i].is_node() && tree_->kind(children()[i].as_node()) != NodeKind::Attr) {
        return children()[i].as_node();
      }
    }
    return NodeId{};
  }
};

// `const`? `async`? ( `unsafe` | `safe` )? Abi? `fn` ident Generics?
//   ( ( Receiver | FnArg | Variadic ) ,-list ) ReturnType? WhereClause?
class SignatureView : public SignatureFields {
 public:
  using SignatureFields::SignatureFields;
  // Whether `async` stands among the qualifiers (before `fn`).
  bool is_async() const {
    for (size_t i = 0; i < size(); ++i) {
      if (token_is(i, "fn")) return false;
      if (token_is(i, "async")) return true;
    }
    return false;
  }
  // The Open token of the argument group, as a child index, or -1.
  int args_open_at() const {
    for (size_t i = 0; i < size(); ++i) {
      if (children()[i].is_token() && tree_->tok(children()[i].index).kind == TokKind::Open) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  // The Close token of the argument group, as a child index, or -1.
  int args_close_at() const {
    const int open = args_open_at();
    if (open < 0) return -1;
    const uint32_t close = tree_->tok(token_at(static_cast<size_t>(open))).match;
    for (size_t i = static_cast<size_t>(open) + 1; i < size(); ++i) {
      if (token_at(i) == close) return static_cast<int>(i);
    }
    return -1;
  }
  // The method's name after `fn`, as a child index, or -1.
  int name_at() const {
    const int fn = fn_at();
    return fn >= 0 && token_at(static_cast<size_t>(fn) + 1) != kNoOrigin ? fn + 1 : -1;
  }
  bool has_receiver() const {
    for (const Child& c : children()) {
      if (c.is_node() && tree_->kind(c.as_node()) == NodeKind::Receiver) return true;
    }
    return false;
  }
  // The where clause, which is the last child when present.
  NodeId where_clause() const { return size() > 0 ? node_at(size() - 1, NodeKind::WhereClause) : NodeId{}; }
};

// { Attr(inner)* ( StmtLocal | StmtExpr | StmtMacro | Item | `;` )* }
// A block's parts, found in one pass over its children.
struct BlockParts {
  uint32_t open = kNoOrigin;   // `{`
  uint32_t close = kNoOrigin;  // `}`
  size_t close_at = 0;         // the child index of `}`, where a statement appended goes
  ChildRange inner_attrs;      // right after `{`
  ChildRange stmts;            // between the inner attributes and `}`
};

class BlockView : public NodeView {
 public:
  using NodeView::NodeView;
  bool has_braces() const { return size() >= 2 && children().front().is_token() && children().back().is_token(); }
  // All of them at once; empty (kNoOrigin braces) without braces.
  // (Read through a plain pointer: this runs for every body rewritten.)
  BlockParts parts() const {
    const Children& kids = children();
    const Child* c = kids.data();
    const size_t n = kids.size();
    BlockParts p;
    if (n < 2 || !c[0].is_token() || !c[n - 1].is_token()) return p;
    size_t first = 1;
    while (first + 1 < n && c[first].is_node() && is_inner_attr(c[first].as_node())) ++first;
    p.open = c[0].index;
    p.close = c[n - 1].index;
    p.close_at = n - 1;
    p.inner_attrs = ChildRange(c + 1, c + first);
    p.stmts = ChildRange(c + first, c + n - 1);
    return p;
  }
  uint32_t open() const { return parts().open; }
  uint32_t close() const { return parts().close; }
  ChildRange stmts() const { return parts().stmts; }

 private:
  bool is_inner_attr(NodeId n) const {
    return tree_->kind(n) == NodeKind::Attr && AttrView(*tree_, n).is_inner();
  }
};

// ---- items ------------------------------------------------------------------

// Attr* Vis? `default`? Signature ( Block | `;` )
class FnView : public FnFields {
 public:
  using FnFields::FnFields;
};

// The members of a trait or impl body: the child nodes after its opening
// brace, inner attributes left out.
inline Vec<NodeId> body_members(const NodeView& item) {
  Vec<NodeId> out;
  bool in_body = false;
  for (const Child& c : item.children()) {
    if (c.is_token() && item.tree().tok(c.index).kind == TokKind::Open) in_body = true;
    if (!in_body || !c.is_node()) continue;
    if (item.tree().kind(c.as_node()) == NodeKind::Attr) continue;
    out.push_back(c.as_node());
  }
  return out;
}

// Attr* Vis? `const`? `unsafe`? `auto`? `trait` ident Generics? ( `:` Bounds )? WhereClause? { … }
class TraitView : public TraitFields {
 public:
  using TraitFields::TraitFields;
  // The Bounds after `trait Name:`, or invalid.
  NodeId supertraits() const {
    int colon = token(":");
    return colon < 0 ? NodeId{} : node_at(static_cast<size_t>(colon) + 1, NodeKind::Bounds);
  }
  Vec<NodeId> members() const { return body_members(*this); }
};

// Attr* `default`? `const`? `unsafe`? `impl` Generics? … Type WhereClause? { … }
class ImplView : public ImplFields {
 public:
  using ImplFields::ImplFields;
  Vec<NodeId> members() const { return body_members(*this); }
};

// Attr* Vis? `default`? `type` ident Generics? ( `:` Bounds )? WhereClause? ( `=` Type WhereClause? )? `;`
class TypeAliasView : public NodeView {
 public:
  using NodeView::NodeView;
  // The name token, or kNoOrigin.
  uint32_t name() const {
    int kw = token("type");
    return kw < 0 ? kNoOrigin : token_at(static_cast<size_t>(kw) + 1);
  }
  // The type after `=`, or invalid.
  NodeId value() const {
    int eq = token("=");
    return eq < 0 ? NodeId{} : node_at(static_cast<size_t>(eq) + 1);
  }
};

}  // namespace tamblet
