#include "src/fragment.h"

#include <string>

#include "syntax/print.h"

namespace tamblet {

Fragment& Fragment::token(uint32_t index) {
  seq_.push_back(index);
  return *this;
}

Fragment& Fragment::node(NodeId n) {
  print_node(tree_, n, seq_);
  return *this;
}

Fragment& Fragment::child(const Child& c) {
  print_child(tree_, c, seq_);
  return *this;
}

Fragment& Fragment::tokens(const std::vector<uint32_t>& indices) {
  seq_.insert(seq_.end(), indices.begin(), indices.end());
  return *this;
}

Fragment& Fragment::ident(std::string_view text, SpanId span) {
  seq_.push_back(tree_.new_ident(text, span));
  return *this;
}

Fragment& Fragment::punct(std::string_view chars, SpanId span) {
  for (size_t i = 0; i < chars.size(); ++i) {
    Spacing s = i + 1 < chars.size() ? Spacing::Joint : Spacing::Alone;
    seq_.push_back(tree_.new_punct(chars[i], s, span));
  }
  return *this;
}

Fragment& Fragment::lifetime(std::string_view name, SpanId span) {
  seq_.push_back(tree_.new_punct('\'', Spacing::Joint, span));
  seq_.push_back(tree_.new_ident(name, span));
  return *this;
}

Fragment& Fragment::open(Delim d, SpanId span) {
  uint32_t o = tree_.new_open(d, span);
  open_groups_.push_back(o);
  seq_.push_back(o);
  return *this;
}

Fragment& Fragment::close() {
  if (open_groups_.empty()) {
    unbalanced_ = true;  // reported by lay_out()
    return *this;
  }
  uint32_t o = open_groups_.back();
  open_groups_.pop_back();
  const Token& t = tree_.tok(o);
  seq_.push_back(tree_.new_close(t.delim, t.span, o));
  return *this;
}

Result<Fragment::Run> Fragment::lay_out() {
  if (unbalanced_ || !open_groups_.empty()) {
    return Error::at(SpanId::call_site(), "unbalanced delimiters in a generated fragment");
  }
  uint32_t begin = static_cast<uint32_t>(tree_.tokens.size());
  tree_.tokens.reserve(tree_.tokens.size() + seq_.size());
  std::vector<uint32_t> opens;
  for (uint32_t src : seq_) {
    Token t = tree_.tokens[src];
    uint32_t at = static_cast<uint32_t>(tree_.tokens.size());
    if (t.kind == TokKind::Open) {
      opens.push_back(at);
    } else if (t.kind == TokKind::Close) {
      if (opens.empty() || tree_.tokens[opens.back()].delim != t.delim) {
        return Error::at(SpanId::call_site(), "unbalanced delimiters in a generated fragment");
      }
      t.match = opens.back();
      tree_.tokens[opens.back()].match = at;
      opens.pop_back();
    }
    tree_.tokens.push_back(t);
  }
  if (!opens.empty()) {
    return Error::at(SpanId::call_site(), "unbalanced delimiters in a generated fragment");
  }
  return Run{begin, static_cast<uint32_t>(tree_.tokens.size())};
}

Error internal_error(const Error& cause) {
  return Error::at(SpanId::call_site(), "internal error: " + cause.message);
}

}  // namespace tamblet
