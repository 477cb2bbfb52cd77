// A token sequence under construction that the rewriting parses back into the
// syntax node it becomes.
//
// New syntax is built as tokens: template tokens (each with a chosen span),
// copies of user tokens (which keep their spans) and printed nodes. parse()
// lays the sequence out as one contiguous run of new tokens, links the group
// delimiters, and runs a grammar function over the whole run. A failure there
// means the rewriting built something the grammar rejects: an internal error.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "syntax/error.h"
#include "syntax/parser.h"
#include "syntax/tree.h"

namespace tamblet {

class Fragment {
 public:
  explicit Fragment(Tree& tree) : tree_(tree) {}

  Tree& tree() { return tree_; }

  // An existing token, kept as it is (text, span, spacing).
  Fragment& token(uint32_t index);
  // The printed tokens of a node.
  Fragment& node(NodeId n);
  // One child of a node: a token, a whole raw tree, or a node.
  Fragment& child(const Child& c);
  Fragment& tokens(const std::vector<uint32_t>& indices);
  // An identifier (keywords included) with the given span.
  Fragment& ident(std::string_view text, SpanId span);
  // Punctuation: one token per character, every one but the last joint
  // ("::" is `:` joint then `:` alone; "+" is one lone `+`).
  Fragment& punct(std::string_view chars, SpanId span);
  // A lifetime: `'` joint then the identifier, both with the span.
  Fragment& lifetime(std::string_view name, SpanId span);
  // A delimited group made by the template: open(), its contents, close().
  Fragment& open(Delim d, SpanId span);
  Fragment& close();

  bool empty() const { return seq_.empty(); }
  const std::vector<uint32_t>& sequence() const { return seq_; }

  // Copies the sequence into contiguous new tokens [begin, end) with linked
  // delimiters. Fails when the groups do not balance.
  struct Run {
    uint32_t begin;
    uint32_t end;
  };
  Result<Run> lay_out();

  // Lays the sequence out and parses all of it with `step` (a callable taking
  // a Parser& and returning Result<NodeId>). Any failure is an internal error
  // at the call site.
  template <class F>
  Result<NodeId> parse(F step);

 private:
  Tree& tree_;
  std::vector<uint32_t> seq_;
  std::vector<uint32_t> open_groups_;  // template groups not closed yet
  bool unbalanced_ = false;            // close() without open()
};

// The error for a fragment that did not parse back.
Error internal_error(const Error& cause);

template <class F>
Result<NodeId> Fragment::parse(F step) {
  Result<Run> run = lay_out();
  if (!run.ok()) return internal_error(run.error());
  Result<NodeId> r = parse_whole(tree_, run->begin, run->end, SpanId::call_site(), step);
  if (!r.ok()) return internal_error(r.error());
  return r;
}

}  // namespace tamblet
