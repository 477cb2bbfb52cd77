#include "tools/expand_items.h"


#include "examine/verify.h"
#include "src/args.h"
#include "src/expand.h"
#include "src/parse.h"
#include "syntax/parser.h"
#include "syntax/print.h"
#include "syntax/quote.h"
#include "syntax/vec.h"
#include "syntax/views.h"
#include "syntax/walk.h"

namespace tamblet {

namespace {

// An item to rewrite, with the attribute that asked for it (if any).
struct Candidate {
  NodeId item;
  int attr_index = -1;  // child index of the tamblet attribute, or -1
};

// `tamblet` or `tamblet::tamblet` (a leading `::` allowed), without
// generic arguments.
bool is_tamblet_path(const Tree& tree, NodeId path) {
  const PathView p(tree, path);
  if (p.is_ident("tamblet")) return true;
  Vec<NodeId> segments = p.segments();
  if (segments.size() != 2) return false;
  for (NodeId s : segments) {
    const PathSegmentView segment(tree, s);
    if (!segment.is_bare() || segment.name() != "tamblet") return false;
  }
  return true;
}

int tamblet_attr(const Tree& tree, NodeId item) {
  const NodeView n(tree, item);
  for (size_t i = 0, attrs = n.attr_count(); i < attrs; ++i) {
    const AttrView attr(tree, n.node_at(i));
    if (attr.is_inner()) continue;
    NodeId path = attr.path();
    if (path.valid() && is_tamblet_path(tree, path)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool is_trait_impl(const Tree& tree, NodeId impl) {
  return tree.kind(impl) == NodeKind::Impl && tree.find_token(impl, "for") >= 0;
}

// Collects the items in scope, nested ones before the items around them.
class FindItems : public VisitMut {
 public:
  FindItems(Tree& tree, ExpandScope scope) : VisitMut(tree), scope_(scope) {}

  Vec<Candidate> found;

#define TAMBLET_ITEM(Name)           \
  void visit_##Name(NodeId n) override { \
    walk_children(n);                \
    consider(n);                     \
  }
  TAMBLET_ITEM(Fn) TAMBLET_ITEM(Trait) TAMBLET_ITEM(Impl) TAMBLET_ITEM(Const) TAMBLET_ITEM(Static)
  TAMBLET_ITEM(TypeAlias) TAMBLET_ITEM(Struct) TAMBLET_ITEM(Union) TAMBLET_ITEM(Enum) TAMBLET_ITEM(Mod)
  TAMBLET_ITEM(Use) TAMBLET_ITEM(ExternCrate) TAMBLET_ITEM(ForeignMod) TAMBLET_ITEM(MacroItem)
#undef TAMBLET_ITEM

 private:
  void consider(NodeId n) {
    int attr = tamblet_attr(tree_, n);
    bool in_scope = attr >= 0 || (scope_ == ExpandScope::AllTraitsAndImpls &&
                                  (tree_.kind(n) == NodeKind::Trait || is_trait_impl(tree_, n)));
    if (in_scope) found.push_back(Candidate{n, attr});
  }

  ExpandScope scope_;
};

// Where an error the attribute reports at its call site stands: the whole
// attribute, or the item's first token.
struct CallSite {
  SpanId start = SpanId::call_site();
  SpanId end = SpanId::call_site();
};

Error locate(Error e, CallSite at) {
  if (e.start == SpanId::call_site()) e.start = at.start;
  if (e.end == SpanId::call_site()) e.end = at.end;
  return e;
}

Status expand_one(Tree& tree, const Candidate& c) {
  const uint32_t first = tree.first_token(c.item);
  CallSite call_site;
  if (first != kNoOrigin) call_site = CallSite{tree.tok(first).span, tree.tok(first).span};

  // The arguments: the contents of the attribute's parentheses, if any.
  Result<Args> args = Args{};
  if (c.attr_index >= 0) {
    NodeId attr = tree.node(c.item).children[static_cast<size_t>(c.attr_index)].as_node();
    call_site = CallSite{tree.tok(tree.first_token(attr)).span, tree.tok(tree.last_token(attr)).span};
    // `#` `[` Path tree* `]`: the raw trees after the path.
    Vec<uint32_t> after_path;
    bool past_path = false;
    const auto& kids = tree.node(attr).children;
    for (size_t i = 0; i + 1 < kids.size(); ++i) {
      if (kids[i].is_node()) {
        past_path = true;
        continue;
      }
      if (past_path && kids[i].is_tree()) after_path.push_back(kids[i].index);
    }
    uint32_t begin = 0;
    uint32_t end = 0;  // the empty argument stream
    if (after_path.size() == 1 && tree.tok(after_path[0]).kind == TokKind::Open &&
        tree.tok(after_path[0]).delim == Delim::Paren) {
      begin = after_path[0] + 1;
      end = tree.tok(after_path[0]).match;
    } else if (!after_path.empty()) {
      // `#[tamblet = …]` or `#[tamblet[…]]`: no argument list the attribute takes.
      return locate(error(), call_site);
    }
    args = parse_whole(tree, begin, end, SpanId::call_site(), [](Parser& p) { return Args::parse(p); });
    if (!args.ok()) return locate(args.take_error(), call_site);
    auto& item_kids = tree.node(c.item).children;
    item_kids.erase(item_kids.begin() + c.attr_index);
  }

  // The item as the attribute receives it: its tokens without the attribute,
  // as one run.
  Vec<uint32_t> printed;
  print_node(tree, c.item, printed);
  static const Template kItem("$item");
  Vec<uint32_t> run = kItem.instantiate(tree, {{"item", Fill::tokens(std::move(printed))}});
  if (run.empty()) {
    return locate(Error::at(SpanId::call_site(), "expected one of: `unsafe`, `pub`, `trait`, `impl`"),
                  call_site);
  }
  Result<Item> item = parse_annotated_item(tree, run.front(), run.back() + 1);
  if (!item.ok()) {
    // Under --all, a trait or impl that the attribute refuses by design
    // (`const trait`, `default impl`, `auto trait`) is left as written.
    if (c.attr_index < 0) return {};
    return locate(item.take_error(), call_site);
  }
  Status expanded = expand(tree, *item, args->local);
  if (!expanded.ok()) return locate(expanded.take_error(), call_site);
  // Tools check what they expand: a rewriting that breaks a layout is a fault.
  if (std::string fault = verify(tree, item->node); !fault.empty()) {
    return locate(Error::at(SpanId::call_site(), String("internal error: the rewriting breaks a node layout: " + fault)),
                  call_site);
  }
  tree.node(c.item) = tree.node(item->node);
  return {};
}

}  // namespace

Status expand_items(ParsedSource& src, ExpandScope scope) {
  if (!src.file.valid()) return {};
  FindItems finder(src.tree, scope);
  finder.visit(src.file);
  for (const Candidate& c : finder.found) TRY(expand_one(src.tree, c));
  return {};
}

}  // namespace tamblet
