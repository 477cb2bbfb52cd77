#include "src/nesting.h"

#include <stdint.h>

#include "syntax/moves.h"
#include "syntax/string.h"
#include "syntax/vec.h"

namespace tamblet {

namespace {

// The compiler's stack, in units fine enough that no share rounds to zero.
constexpr int64_t kWhole = 1'000'000'000;
constexpr int64_t kAllowed = kWhole / 100 * kRewriteStackShare;
// Constructs nested into each other may take a little more: a construct
// alone with a few levels of others around it meets its own bound first.
constexpr int64_t kMixedAllowed = kWhole / 100 * kRewriteMixedStackShare;

// The stack one level takes, for a construct of which rustc builds at most
// `levels` nested alone in a rewritten method.
constexpr int64_t per_level(int levels) { return kWhole / levels; }

enum class Construct : uint8_t {
  Free,  // structure without a frame of its own (paths, statements, arms, …)
  Blocks,
  Parentheses,
  Closures,
  Patterns,
  GenericTypes,
  MacroGroups,
  PrefixOperators,
  OperatorChains,
  PostfixChains,
  ElseIf,
  Matches,
  Loops,
  Items,
  Modules,
  LetStatements,
  Labels,
  Attributes,
  StructLiterals,
  Arrays,
  FnPointers,
  Types,
  Count,
};
constexpr size_t kConstructs = static_cast<size_t>(Construct::Count);

struct Share {
  const char* what;  // as the error names it
  const char* one;   // a single level of it
  int64_t cost;      // per level
};

// The deepest nesting that rustc 1.95 builds in the rewritten form
// (syntax/bounds.h). The first group is what scripts/nesting-limits
// measures; the second was measured in levels that also hold a block (or, for
// attributes, a parenthesis): those levels are charged the rest.
constexpr int kBlocks = kRustcBlocks.rewritten;
constexpr int kParentheses = kRustcParentheses.rewritten;
constexpr int kClosures = kRustcClosures.rewritten;  // with a parenthesis and a call
constexpr int kPatterns = kRustcPatterns.rewritten;
constexpr int kGenericTypes = kRustcGenericTypesUnlimited.rewritten;
constexpr int kMacroGroups = kRustcMacroGroups.rewritten;
constexpr int kPrefixOperators = kRustcPrefixOperators.rewritten;
constexpr int kOperatorChains = kRustcOperatorChain.rewritten;
constexpr int kPostfixChains = kRustcMethodChain.rewritten;
constexpr int kElseIf = kRustcElseIfChain.rewritten;

// A table per construct, as a struct so that the lambdas below can return one.
template <class T>
struct PerConstruct {
  T at[kConstructs];
  const T& operator[](size_t c) const { return at[c]; }
  T& operator[](size_t c) { return at[c]; }
  const T* begin() const { return at; }
  const T* end() const { return at + kConstructs; }
};

const PerConstruct<Share> kShares = [] {
  PerConstruct<Share> s{};
  auto set = [&](Construct c, const char* what, const char* one, int64_t cost) {
    s[static_cast<size_t>(c)] = Share{what, one, cost};
  };
  set(Construct::Free, "", "", 0);
  set(Construct::Blocks, "blocks", "block", per_level(kBlocks));
  set(Construct::Parentheses, "parentheses", "parenthesis", per_level(kParentheses));
  set(Construct::Closures, "closures", "closure",
      per_level(kClosures) - per_level(kParentheses) - per_level(kPostfixChains));
  set(Construct::Patterns, "patterns", "pattern", per_level(kPatterns));
  set(Construct::GenericTypes, "generic types", "generic type", per_level(kGenericTypes));
  set(Construct::MacroGroups, "macro argument groups", "macro argument group", per_level(kMacroGroups));
  set(Construct::PrefixOperators, "prefix operators", "prefix operator", per_level(kPrefixOperators));
  set(Construct::OperatorChains, "binary operators", "binary operator", per_level(kOperatorChains));
  set(Construct::PostfixChains, "postfix operators", "postfix operator", per_level(kPostfixChains));
  set(Construct::ElseIf, "`if` expressions", "`if` expression", per_level(kElseIf));
  // A matched expression, a loop: a block's frames and a match's.
  set(Construct::Matches, "`match` expressions", "`match` expression", per_level(kRustcMatches));
  set(Construct::Loops, "loops", "loop", per_level(kRustcMatches));
  set(Construct::Items, "items", "item", per_level(kRustcItemsInBlocks) - per_level(kBlocks));
  set(Construct::Modules, "modules", "module",
      per_level(kRustcModulesInBlocks) - 2 * per_level(kBlocks) -
          (per_level(kRustcItemsInBlocks) - per_level(kBlocks)));
  set(Construct::LetStatements, "`let` statements", "`let` statement",
      per_level(kRustcLetsInBlocks) - per_level(kBlocks));
  set(Construct::Labels, "labels", "label", per_level(kRustcLabeledBlocks) - per_level(kBlocks));
  set(Construct::Attributes, "attributes", "attribute",
      per_level(kRustcAttributedParentheses) - per_level(kParentheses));
  set(Construct::StructLiterals, "struct literals", "struct literal", per_level(kRustcStructUpdates));
  set(Construct::Arrays, "arrays", "array", per_level(kRustcArrays));
  set(Construct::FnPointers, "fn pointer types", "fn pointer type", per_level(kRustcFnPointers));
  // Other types are charged as the dearest type measured.
  set(Construct::Types, "types", "type", per_level(kRustcFnPointers));
  return s;
}();

int64_t cost_of(Construct c) { return kShares[static_cast<size_t>(c)].cost; }

// The levels of each construct that the stack holds alone, worked out once:
// the check looks them up for every node of every rewritten method.
const PerConstruct<int64_t> kBounds = [] {
  PerConstruct<int64_t> b{};
  b[static_cast<size_t>(Construct::Free)] = INT64_MAX;  // costs nothing
  for (size_t c = 1; c < kConstructs; ++c) b[c] = kAllowed / kShares[c].cost;
  return b;
}();
int64_t bound_of(Construct c) { return kBounds[static_cast<size_t>(c)]; }

// The stack of the dearest single level of any construct.
const int64_t kDearestLevel = [] {
  int64_t most = 0;
  for (const Share& s : kShares) most = s.cost > most ? s.cost : most;
  return most;
}();

// What a level of each kind costs, as nodes.def gives it for every kind.
constexpr Construct kConstructOf[] = {
#define NODE(Name, Nesting, Layout, Accessors) Construct::Nesting,
#include "syntax/nodes.def"
#undef NODE
};
static_assert(sizeof(kConstructOf) / sizeof(kConstructOf[0]) == static_cast<size_t>(kNodeKindCount));

Construct construct_of(NodeKind k) {
  const auto i = static_cast<size_t>(k);
  return i < sizeof(kConstructOf) / sizeof(kConstructOf[0]) ? kConstructOf[i] : Construct::Free;
}

// How many groups deep the raw token tree at `open` nests (0 for one token).
int group_depth(const Tree& tree, uint32_t at) {
  const uint32_t end = tree.tree_end(at);
  int depth = 0, deepest = 0;
  for (uint32_t i = at; i < end; ++i) {
    ++tree.work;
    const TokKind k = tree.tok(i).kind;
    if (k == TokKind::Open && ++depth > deepest) deepest = depth;
    if (k == TokKind::Close) --depth;
  }
  return deepest;
}

// The levels that one node adds to its path, per construct.
struct Levels {
  Construct own = Construct::Free;
  int attributes = 0;  // its Attr children
  int labels = 0;      // its Label child
  int groups = 0;      // a macro call's deepest argument group
  int args = 0;        // entered through the arguments of a call, index or method call

  int64_t cost() const {
    return cost_of(own) + attributes * cost_of(Construct::Attributes) + labels * cost_of(Construct::Labels) +
           groups * cost_of(Construct::MacroGroups) + args * cost_of(Construct::Parentheses);
  }
};

bool takes_arguments(NodeKind k) {
  return k == NodeKind::ExprCall || k == NodeKind::ExprMethodCall || k == NodeKind::ExprIndex;
}

// What node n adds, entered as child `index` of `parent` (or as the root).
Levels levels_of(const Tree& tree, NodeId n, NodeId parent, size_t index) {
  Levels l;
  l.own = construct_of(tree.kind(n));
  for (const Child& c : tree.node(n).children) {
    if (c.is_node()) {
      const NodeKind k = tree.kind(c.as_node());
      if (k == NodeKind::Attr) ++l.attributes;
      if (k == NodeKind::Label) ++l.labels;
    } else if (c.is_tree() && tree.kind(n) == NodeKind::MacroCall) {
      if (int depth = group_depth(tree, c.index); depth > l.groups) l.groups = depth;
    }
  }
  if (parent.valid() && takes_arguments(tree.kind(parent))) {
    // The callee or receiver is the parent's first node that is not an attribute.
    const Children& kids = tree.node(parent).children;
    size_t first = 0;
    while (first < kids.size() && !(kids[first].is_node() && tree.kind(kids[first].as_node()) != NodeKind::Attr)) {
      ++first;
    }
    if (index != first) l.args = 1;
  }
  return l;
}

struct Frame {
  NodeId node;
  size_t next;   // the next child to enter
  int64_t cost;  // of the path down to and with this node
  Levels levels;
};

// The levels of each construct on the current path, kept as frames come and go.
class PathCount {
 public:
  void add(const Levels& l, int sign) {
    count_[static_cast<size_t>(l.own)] += sign;
    count_[static_cast<size_t>(Construct::Attributes)] += sign * l.attributes;
    count_[static_cast<size_t>(Construct::Labels)] += sign * l.labels;
    count_[static_cast<size_t>(Construct::MacroGroups)] += sign * l.groups;
    count_[static_cast<size_t>(Construct::Parentheses)] += sign * l.args;
  }
  int64_t operator[](Construct c) const { return count_[static_cast<size_t>(c)]; }
  // The first construct (in the order of Construct) past its bound alone
  // once `l` has been added, or Free. Only the constructs that `l` adds to
  // can have crossed: the path was within every bound before.
  Construct past_bound_after(const Levels& l) const {
    Construct first = Construct::Count;
    auto check = [&](Construct c, int added) {
      if (added > 0 && c != Construct::Free && c < first && (*this)[c] > bound_of(c)) first = c;
    };
    check(l.own, 1);
    check(Construct::Attributes, l.attributes);
    check(Construct::Labels, l.labels);
    check(Construct::MacroGroups, l.groups);
    check(Construct::Parentheses, l.args);
    return first == Construct::Count ? Construct::Free : first;
  }
  // "3 blocks, 2 parentheses and 1 closures": each construct on the path,
  // the one taking the most stack first, constructs taking as much in the
  // order of Construct.
  String list() const {
    auto stack_of = [this](size_t c) { return count_[c] * kShares[c].cost; };
    // An insertion sort, which keeps that order of equals: there are at most
    // kConstructs.
    Vec<size_t> present;
    for (size_t c = 1; c < kConstructs; ++c) {
      if (count_[c] <= 0) continue;
      size_t at = present.size();
      present.push_back(c);
      for (; at > 0 && stack_of(present[at - 1]) < stack_of(c); --at) present[at] = present[at - 1];
      present[at] = c;
    }
    String out;
    for (size_t i = 0; i < present.size(); ++i) {
      if (i > 0) out += i + 1 == present.size() ? " and " : ", ";
      const Share& share = kShares[present[i]];
      out += decimal(count_[present[i]]);
      out += ' ';
      out += count_[present[i]] == 1 ? share.one : share.what;
    }
    return out;
  }

 private:
  PerConstruct<int64_t> count_{};
};

constexpr Str kWhere = " in an `async fn` that the attribute rewrites";

String past_bound_message(Construct c) {
  String out(kShares[static_cast<size_t>(c)].what);
  out += " nested more than ";
  out += decimal(bound_of(c));
  out += " deep";
  out += kWhere;
  return out;
}

SpanId span_at(const Tree& tree, uint32_t token) {
  if (token == kNoOrigin) return SpanId::call_site();
  const Token& t = tree.tok(token);
  return t.kind == TokKind::Open ? t.delim_span : t.span;
}

// The Open token at which the groups of a macro call reach `depth`.
uint32_t group_at_depth(const Tree& tree, NodeId call, int64_t depth) {
  for (const Child& c : tree.node(call).children) {
    if (!c.is_tree()) continue;
    const uint32_t end = tree.tree_end(c.index);
    int64_t d = 0;
    for (uint32_t i = c.index; i < end; ++i) {
      const TokKind k = tree.tok(i).kind;
      if (k == TokKind::Close) --d;
      if (k == TokKind::Open && ++d == depth) return i;
    }
  }
  return tree.first_token(call);
}

}  // namespace

int rewrite_nesting_bound(Str construct) {
  for (size_t c = 1; c < kConstructs; ++c) {
    if (construct == kShares[c].what) return static_cast<int>(bound_of(static_cast<Construct>(c)));
  }
  return 0;
}

Status check_rewrite_nesting(const Tree& tree, NodeId method) {
  // Every level a construct is charged for owns a token of its own (a
  // delimiter, an operator, a keyword, a name), so a path holds no more
  // charged levels than the method has tokens. A method short enough cannot
  // cross any bound, and most methods are: counted twice over for safety,
  // the walk is left out for them.
  const uint32_t first = tree.first_token(method), last = tree.last_token(method);
  if (first != kNoOrigin && last != kNoOrigin && last >= first &&
      2 * (int64_t{last} - first + 1) * kDearestLevel <= kAllowed) {
    return {};
  }
  // Depth first, in source order, over an explicit stack that holds the path
  // from the method: the first node found past a bound is the first one in
  // the text, and the path is there to count what crossed it. The method's
  // own item level is not charged: the measurements include it.
  Vec<Frame> path;
  path.reserve(64);
  path.push_back({method, 0, 0, Levels{}});
  PathCount count;
  while (!path.empty()) {
    Frame& top = path.back();
    const Children& kids = tree.node(top.node).children;
    while (top.next < kids.size() && !kids[top.next].is_node()) ++top.next;
    if (top.next >= kids.size()) {
      count.add(top.levels, -1);
      path.pop_back();
      continue;
    }
    const size_t index = top.next++;
    const NodeId child = kids[index].as_node();
    ++tree.work;
    const Levels levels = levels_of(tree, child, top.node, index);
    const int64_t cost = top.cost + levels.cost();
    const int64_t groups_before = count[Construct::MacroGroups];
    path.push_back({child, 0, cost, levels});
    count.add(levels, +1);
    // One construct past its bound alone: the error in its own terms, at
    // the level that crossed it.
    if (Construct c = count.past_bound_after(levels); c != Construct::Free) {
      const uint32_t at = c == Construct::MacroGroups && levels.groups > 0
                              ? group_at_depth(tree, child, bound_of(c) + 1 - groups_before)
                              : tree.first_token(child);
      return Error::at(span_at(tree, at), past_bound_message(c));
    }
    // Several that together take more than the compiler's stack allows.
    if (cost > kMixedAllowed) {
      String message = "nesting too deep";
      message += kWhere;
      message += ": ";
      message += count.list();
      message += " nested into each other here need more stack than the compiler has for the rewritten method";
      return Error::at(span_at(tree, tree.first_token(child)), tamblet::move(message));
    }
  }
  return {};
}

}  // namespace tamblet
