// The grammar file (syntax/nodes.def) against itself: every accessor an entry
// declares names what that kind's layout has, so that a view cannot read a
// child the trees never hold; every layout compiles.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "examine/verify.h"
#include "syntax/tree.h"

namespace tamblet {
namespace {

enum class Reads { Node, Nodes, Token, LeadingToken };

struct Accessor {
  const char* name = nullptr;
  Reads reads = Reads::Node;
  const char* what = nullptr;     // the kind, or the token's text
  const char* or_kind = nullptr;  // VIEW_NODES2's second kind
};

struct Entry {
  NodeKind kind;
  std::string_view layout;
  Accessor accessors[8];
};

#define VIEW_NODE(name, Kind) {#name, Reads::Node, #Kind, nullptr},
#define VIEW_NODES(name, Kind) {#name, Reads::Nodes, #Kind, nullptr},
#define VIEW_NODES2(name, Kind, OrKind) {#name, Reads::Nodes, #Kind, #OrKind},
#define VIEW_TOKEN(name, text) {#name, Reads::Token, text, nullptr},
#define VIEW_HAS_TOKEN(name, text) {#name, Reads::Token, text, nullptr},
#define VIEW_LEADING_TOKEN(name) {#name, Reads::LeadingToken, nullptr, nullptr},
// All the entry macros: the family ones left to their default would pass
// the accessors, commas and all, on to NODE as more arguments.
const Entry kEntries[] = {
#define NODE(Name, Nesting, Layout, Accessors) {NodeKind::Name, Layout, {Accessors}},
#define TYPE_NODE(Name, Nesting, Layout, Accessors) {NodeKind::Name, Layout, {Accessors}},
#define EXPR_NODE(Name, Nesting, Layout, Accessors) {NodeKind::Name, Layout, {Accessors}},
#define BLOCK_EXPR_NODE(Name, Nesting, Layout, Accessors) {NodeKind::Name, Layout, {Accessors}},
#define OPEN_EXPR_NODE(Name, Nesting, Layout, Accessors) {NodeKind::Name, Layout, {Accessors}},
#define PAT_NODE(Name, Nesting, Layout, Accessors) {NodeKind::Name, Layout, {Accessors}},
#define ITEM_NODE(Name, Nesting, Layout, Accessors) {NodeKind::Name, Layout, {Accessors}},
#include "syntax/nodes.def"
#undef NODE
};

// The layout's atoms: the words between spaces, with the grouping and
// repetition marks taken off (`(Receiver` and `FnArg)%,` are Receiver and
// FnArg; `#)` stays a group's Close).
std::set<std::string> atoms(std::string_view layout) {
  std::set<std::string> out;
  std::string word;
  auto flush = [&] {
    auto mark = [&] {
      if (word.empty()) return false;
      if (word.back() == ')') return word.size() < 2 || word[word.size() - 2] != '#';  // `#)` is an atom
      return std::string_view("?*+,%").find(word.back()) != std::string_view::npos;
    };
    while (mark()) word.pop_back();
    while (!word.empty() && word.front() == '(') word.erase(0, 1);
    if (!word.empty()) out.insert(word);
    word.clear();
  };
  for (char c : layout) {
    if (c == ' ') {
      flush();
    } else {
      word += c;
    }
  }
  flush();
  return out;
}

// The first atom of the layout, which a leading token must be, and nothing
// optional about it.
std::string first_word(std::string_view layout) { return std::string(layout.substr(0, layout.find(' '))); }

TEST(Grammar, EveryAccessorNamesWhatItsLayoutHas) {
  ASSERT_EQ(std::size(kEntries), static_cast<size_t>(kNodeKindCount));
  size_t accessors = 0;
  for (const Entry& e : kEntries) {
    const std::string kind(node_kind_name(e.kind));
    EXPECT_EQ(check_layout(e.layout), "") << kind;
    const std::set<std::string> in_layout = atoms(e.layout);
    std::set<std::string> names;
    for (const Accessor& a : e.accessors) {
      if (a.name == nullptr) break;
      ++accessors;
      EXPECT_TRUE(names.insert(a.name).second) << kind << "::" << a.name << " is declared twice";
      switch (a.reads) {
        case Reads::Node:
        case Reads::Nodes:
          EXPECT_TRUE(in_layout.count(a.what)) << kind << "::" << a.name << " reads a " << a.what
                                               << " that the layout has not: " << e.layout;
          if (a.or_kind != nullptr) {
            EXPECT_TRUE(in_layout.count(a.or_kind)) << kind << "::" << a.name << " reads a " << a.or_kind
                                                    << " that the layout has not: " << e.layout;
          }
          break;
        case Reads::Token:
          EXPECT_TRUE(in_layout.count("`" + std::string(a.what) + "`"))
              << kind << "::" << a.name << " reads a `" << a.what << "` that the layout has not: " << e.layout;
          break;
        case Reads::LeadingToken: {
          const std::string first = first_word(e.layout);
          const bool token = first == "ident" || first == "lit" || first == "punct" ||
                             (first.size() >= 3 && first.front() == '`' && first.back() == '`');
          EXPECT_TRUE(token) << kind << "::" << a.name << " reads a first token, but the layout starts with "
                             << first;
          break;
        }
      }
    }
  }
  EXPECT_GT(accessors, 0u);
}

// The checks above can fail: an accessor whose child the layout lacks.
TEST(Grammar, TheAtomsOfALayoutAreItsKindsAndTokens) {
  const std::set<std::string> a = atoms("Attr* ( `&` Lifetime? )? `mut`? `self` #( (Receiver | FnArg)%, #)");
  for (const char* in : {"Attr", "`&`", "Lifetime", "`mut`", "`self`", "Receiver", "FnArg", "#(", "#)"}) {
    EXPECT_TRUE(a.count(in)) << in;
  }
  EXPECT_FALSE(a.count("Type"));
  EXPECT_FALSE(a.count("`&`?"));
}

}  // namespace
}  // namespace tamblet
