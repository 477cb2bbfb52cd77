// Quasi-quoting: token sequences built from Rust text with holes.
//
//   static const Lazy<Template> kFuture(
//       "::core::pin::Pin<Box<dyn ::core::future::Future<Output = $ret> + $bounds>>");
//   Vec<uint32_t> toks = kFuture->instantiate(tree, span, {
//       {"ret", Fill::node(ret_type)},
//       {"bounds", Fill::repeat(tamblet::move(bounds), "+")}});
//
// The text is tokenized once, when the Template is made (a function-local
// static Lazy is the intended use, see syntax/lazy.h: made once, it never
// changes afterwards, so instantiating is reentrant). `$name` marks a hole.
//
// instantiate() appends the result to tree.tokens as ONE contiguous run of new
// tokens whose groups are balanced and whose `match` indices point inside the
// run, so the run can be parsed back with parse_whole(tree, front, back + 1, …).
// The template's own tokens carry the chosen span (call-site by default), with
// the template's spacing, except that punctuation right before a hole stands
// alone. Interpolated tokens are copies that keep their text, span, spacing and
// origin. A hole without a fill is left in the output as `$name`, so that the
// parse of the result fails instead of silently dropping a piece.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "syntax/owned.h"
#include "syntax/span.h"
#include "syntax/string.h"
#include "syntax/tree.h"
#include "syntax/vec.h"

namespace tamblet {

// What goes into a hole.
class Fill {
 public:
  enum class Kind : uint8_t { Empty, Node, Tokens, Ident, Repeat };

  static Fill empty() { return Fill(Kind::Empty); }
  // The node's printed tokens.
  static Fill node(NodeId n);
  // A balanced token sequence: token indices in order (a whole group is its
  // Open, contents and Close).
  static Fill tokens(Vec<uint32_t> seq);
  // One identifier token (or any single token tree).
  static Fill ident(uint32_t token);
  // The items one after another, `separator` (punctuation such as "," or "+",
  // with the template's span) between each two.
  static Fill repeat(Vec<Fill> items, Str separator);

  Kind kind() const { return kind_; }
  uint32_t index() const { return index_; }  // Node: the node; Ident: the token
  const Vec<uint32_t>& seq() const { return seq_; }
  const Vec<Fill>& items() const { return items_; }
  Str separator() const { return separator_; }

 private:
  explicit Fill(Kind k) : kind_(k) {}

  Kind kind_;
  uint32_t index_ = 0;               // node or token
  Vec<uint32_t> seq_;        // Tokens
  Vec<Fill> items_;          // Repeat
  String separator_;            // Repeat
};

struct Arg {
  Str name;
  Fill fill;
};

// An empty argument list, `{}`.
struct NoArgs {};

class Template {
 public:
  // What a Lazy<Template> makes one from.
  using Source = Str;

  explicit Template(Str text);
  ~Template();
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  // Whether the text tokenized (see quote.cpp for what a template may hold);
  // a template that did not instantiates to nothing.
  bool ok() const;

  // The arguments as a braced list, `{{"name", fill}, …}` or `{}` (the core
  // has no <initializer_list>: a list binds to an array).
  template <size_t N>
  Vec<uint32_t> instantiate(Tree& tree, SpanId span, const Arg (&args)[N]) const {
    return instantiate(tree, span, args, N);
  }
  template <size_t N>
  Vec<uint32_t> instantiate(Tree& tree, const Arg (&args)[N]) const {
    return instantiate(tree, SpanId::call_site(), args, N);
  }
  Vec<uint32_t> instantiate(Tree& tree, SpanId span, NoArgs) const { return instantiate(tree, span, nullptr, 0); }
  Vec<uint32_t> instantiate(Tree& tree, NoArgs) const { return instantiate(tree, SpanId::call_site(), nullptr, 0); }
  Vec<uint32_t> instantiate(Tree& tree, SpanId span, const Arg* args, size_t n) const;

  // The template's text and hole names, for test failure messages.
  String to_string() const;

 private:
  struct Lexed;
  static Owned<const Lexed> lex(Str text);
  Owned<const Lexed> lexed_;
};

}  // namespace tamblet
