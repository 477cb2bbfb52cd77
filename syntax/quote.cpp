#include "syntax/quote.h"

#include "syntax/moves.h"
#include "syntax/print.h"

namespace tamblet {

namespace {

constexpr int kNoHole = -1;
// Fills nest only as deep as the code that builds them; this bound keeps a
// mistake from exhausting the stack.
constexpr int kMaxFillDepth = 32;

}  // namespace

Fill Fill::node(NodeId n) {
  Fill f(Kind::Node);
  f.index_ = n.raw;
  return f;
}

Fill Fill::tokens(Vec<uint32_t> seq) {
  Fill f(Kind::Tokens);
  f.seq_ = tamblet::move(seq);
  return f;
}

Fill Fill::ident(uint32_t token) {
  Fill f(Kind::Ident);
  f.index_ = token;
  return f;
}

Fill Fill::repeat(Vec<Fill> items, Str separator) {
  Fill f(Kind::Repeat);
  f.items_ = tamblet::move(items);
  f.separator_.assign(separator);
  return f;
}

namespace {

bool is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }

bool is_template_punct(char c) {
  switch (c) {
    case '=': case '<': case '>': case '!': case '~': case '+': case '-': case '*':
    case '/': case '%': case '^': case '&': case '|': case '@': case '.': case ',':
    case ';': case ':': case '#': case '$': case '?': case '\'':
      return true;
    default:
      return false;
  }
}

// Templates are the project's own text: ASCII identifiers and keywords,
// punctuation (a lifetime is its `'` and an identifier), groups and spaces.
// Nothing else is needed, so nothing else is accepted: a literal, raw
// identifier or comment in a template is an error here, not a silent
// mis-tokenisation. Spacing
// follows the compiler: punctuation written right before punctuation is Joint.
String tokenize_template(Str text, Tree& tree) {
  const SpanId cs = SpanId::call_site();
  Vec<uint32_t> open;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == '\n' || c == '\t') {
      ++i;
    } else if (is_ident_start(c)) {
      size_t end = i + 1;
      while (end < text.size() && is_ident_char(text[end])) ++end;
      // A prefix (`r#x`, `b"x"`, `'a'`): a raw identifier or a literal.
      if (end < text.size() && (text[end] == '#' || text[end] == '"' || text[end] == '\'')) {
        return "a template has no raw identifiers or literals: byte " + decimal(end);
      }
      tree.new_ident(text.substr(i, end - i), cs);
      i = end;
    } else if (is_template_punct(c)) {
      char next = i + 1 < text.size() ? text[i + 1] : ' ';
      if ((c == '\'' && !is_ident_start(next)) || (c == '/' && (next == '/' || next == '*'))) {
        return "a template has no literals or comments: byte " + decimal(i);
      }
      bool joint = i + 1 < text.size() && (is_template_punct(text[i + 1]) || (c == '\'' && is_ident_start(text[i + 1])));
      tree.new_punct(c, joint ? Spacing::Joint : Spacing::Alone, cs);
      ++i;
    } else if (c == '(' || c == '[' || c == '{') {
      open.push_back(tree.new_open(c == '(' ? Delim::Paren : c == '[' ? Delim::Bracket : Delim::Brace, cs));
      ++i;
    } else if (c == ')' || c == ']' || c == '}') {
      Delim d = c == ')' ? Delim::Paren : c == ']' ? Delim::Bracket : Delim::Brace;
      if (open.empty() || tree.tokens[open.back()].delim != d) {
        return "unexpected closing delimiter at byte " + decimal(i);
      }
      tree.new_close(d, cs, open.back());
      open.pop_back();
      ++i;
    } else {
      return "a template has no tokens of this kind: byte " + decimal(i);
    }
  }
  if (!open.empty()) return "unclosed delimiter at the end";
  return "";
}

}  // namespace

struct Template::Lexed {
  String text;
  String error;
  Tree tree;
  // For the `$` token of each hole, the index of the hole's name; kNoHole for
  // every other token.
  Vec<int> hole_at;
  Vec<String> names;
};

// The body of Template's constructor, in a function of its own: the compiler
// emits a constructor twice (for complete objects and for base subobjects),
// and this way only a call is doubled.
Owned<const Template::Lexed> Template::lex(Str text) {
  auto lexed = Owned<Template::Lexed>::make();
  lexed->text.assign(text);
  lexed->error = tokenize_template(text, lexed->tree);
  if (!lexed->error.empty()) lexed->tree.tokens.clear();
  const Tree& t = lexed->tree;
  lexed->hole_at.assign(t.tokens.size(), kNoHole);
  for (uint32_t i = 0; i + 1 < t.tokens.size(); ++i) {
    const Token& next = t.tokens[i + 1];
    if (t.tokens[i].kind != TokKind::Punct || t.text_of(i) != "$") continue;
    if (next.kind != TokKind::Ident || next.raw) continue;
    String name(t.text_of(i + 1));
    int index = kNoHole;
    for (size_t k = 0; k < lexed->names.size(); ++k) {
      if (lexed->names[k] == name) index = static_cast<int>(k);
    }
    if (index == kNoHole) {
      index = static_cast<int>(lexed->names.size());
      lexed->names.push_back(tamblet::move(name));
    }
    lexed->hole_at[i] = index;
  }
  return Owned<const Template::Lexed>(lexed.release());
}

Template::Template(Str text) : lexed_(lex(text)) {}

Template::~Template() = default;

bool Template::ok() const { return lexed_->error.empty(); }

String Template::to_string() const {
  String out = "template `" + lexed_->text + "`";
  if (!lexed_->names.empty()) {
    out += " holes:";
    for (const String& n : lexed_->names) out += " $" + n;
  }
  if (!ok()) out += " (does not lex: " + lexed_->error + ")";
  return out;
}

namespace {

// Appends one instantiation to the tree, keeping every group balanced.
class Emitter {
 public:
  Emitter(Tree& tree, SpanId span) : tree_(tree), span_(span) {}

  Vec<uint32_t> take() { return tamblet::move(out_); }

  // A template token, with the template's spacing unless overridden.
  void template_token(const Tree& from, uint32_t i, bool alone) {
    const Token& t = from.tokens[i];
    switch (t.kind) {
      case TokKind::Ident:
        out_.push_back(tree_.new_ident(from.text_of(i), span_, t.raw));
        break;
      case TokKind::Punct:
        out_.push_back(tree_.new_punct(from.text_of(i).empty() ? '?' : from.text_of(i)[0],
                                       alone ? Spacing::Alone : t.spacing, span_));
        break;
      case TokKind::Literal:
        out_.push_back(tree_.new_literal(from.text_of(i), span_));
        break;
      case TokKind::Open: {
        uint32_t open = tree_.new_open(t.delim, span_);
        out_.push_back(open);
        open_.push_back(open);
        break;
      }
      case TokKind::Close:
        close(t.delim, span_, span_);
        break;
    }
  }

  // A filled hole whose last token is punctuation ends Alone: its Joint
  // spacing was about the token after it in its own place, and glued to the
  // template's next punctuation it would make another token (`x..` before
  // `=` read as `x ..=`).
  void fill(const Fill& f, int depth) {
    const size_t start = out_.size();
    fill_tokens(f, depth);
    if (out_.size() > start) {
      Token& last = tree_.tokens[out_.back()];
      if (last.kind == TokKind::Punct) last.spacing = Spacing::Alone;
    }
  }

  void fill_tokens(const Fill& f, int depth) {
    if (depth > kMaxFillDepth) return;
    switch (f.kind()) {
      case Fill::Kind::Empty:
        break;
      case Fill::Kind::Node: {
        if (f.index() >= tree_.nodes.size()) break;
        Vec<uint32_t> printed;
        print_node(tree_, NodeId{f.index()}, printed);
        copy(printed);
        break;
      }
      case Fill::Kind::Tokens:
        copy(f.seq());
        break;
      case Fill::Kind::Ident: {
        if (f.index() >= tree_.tokens.size()) break;
        uint32_t end = tree_.tree_end(f.index());
        if (end > tree_.tokens.size() || end <= f.index()) end = f.index() + 1;
        copy(f.index(), end);
        break;
      }
      case Fill::Kind::Repeat:
        for (size_t k = 0; k < f.items().size(); ++k) {
          if (k > 0) separator(f.separator());
          fill(f.items()[k], depth + 1);
        }
        break;
    }
  }

  void separator(Str sep) {
    for (size_t i = 0; i < sep.size(); ++i) {
      Spacing s = i + 1 < sep.size() ? Spacing::Joint : Spacing::Alone;
      out_.push_back(tree_.new_punct(sep[i], s, span_));
    }
  }

 private:
  // Copies of existing tokens. A sequence that is not balanced on its own is
  // repaired rather than allowed to unbalance the result: a stray Close is
  // dropped, an unclosed Open is closed at the end of the sequence.
  void copy(const Vec<uint32_t>& seq) {
    size_t base = open_.size();
    for (uint32_t s : seq) copy_token(s, base);
    close_unclosed(base);
  }
  // The same for the range [begin, end), without listing its indices.
  void copy(uint32_t begin, uint32_t end) {
    size_t base = open_.size();
    for (uint32_t s = begin; s < end; ++s) copy_token(s, base);
    close_unclosed(base);
  }

  // `base`: how many Opens were unclosed when the sequence began.
  void copy_token(uint32_t s, size_t base) {
    if (s >= tree_.tokens.size()) return;
    Token t = tree_.tokens[s];
    if (t.kind == TokKind::Close) {
      if (open_.size() == base) return;
      uint32_t open = open_.back();
      open_.pop_back();
      t.delim = tree_.tokens[open].delim;
      t.match = open;
      tree_.tokens[open].match = push(t);
    } else {
      uint32_t i = push(t);
      if (t.kind == TokKind::Open) open_.push_back(i);
    }
  }

  void close_unclosed(size_t base) {
    while (open_.size() > base) {
      const Token& o = tree_.tokens[open_.back()];
      close(o.delim, o.span, o.delim_span);
    }
  }

  uint32_t push(const Token& t) {
    tree_.tokens.push_back(t);
    auto i = static_cast<uint32_t>(tree_.tokens.size() - 1);
    out_.push_back(i);
    return i;
  }

  void close(Delim d, SpanId span, SpanId delim_span) {
    if (open_.empty()) return;
    uint32_t open = open_.back();
    open_.pop_back();
    uint32_t i = tree_.new_close(d, span, open);
    tree_.tokens[i].delim_span = delim_span;
    out_.push_back(i);
  }

  Tree& tree_;
  SpanId span_;
  Vec<uint32_t> out_;
  Vec<uint32_t> open_;  // new Open tokens not yet closed
};

}  // namespace

Vec<uint32_t> Template::instantiate(Tree& tree, SpanId span, const Arg* args,
                                            size_t n) const {
  Vec<const Fill*> fills;
  fills.assign(lexed_->names.size(), nullptr);
  for (size_t a = 0; a < n; ++a) {
    for (size_t k = 0; k < lexed_->names.size(); ++k) {
      if (lexed_->names[k] == args[a].name) fills[k] = &args[a].fill;
    }
  }
  const Tree& from = lexed_->tree;
  const Vec<int>& hole_at = lexed_->hole_at;
  Emitter em(tree, span);
  for (uint32_t i = 0; i < from.tokens.size(); ++i) {
    int hole = hole_at[i];
    if (hole != kNoHole && fills[hole] != nullptr) {
      em.fill(*fills[hole], 0);
      ++i;  // the hole's name
      continue;
    }
    bool before_hole = i + 1 < from.tokens.size() && hole_at[i + 1] != kNoHole;
    em.template_token(from, i, before_hole);
  }
  Vec<uint32_t> out = em.take();
  tree.work += from.tokens.size() + out.size();
  return out;
}

}  // namespace tamblet
