/*
 * Turns Rust source text into a flat array of tokens in a Tree, with their positions kept in a
 * SourceMap. lex() hands the text to the map and runs a Lexer, whose run() moves one cursor over
 * it and picks a method from the next one to three characters. These methods advance the cursor
 * and append tokens through push(), which copies the text into the tree's shared buffer. A stack
 * of open groups lets opening and closing tokens store each other's index, and spacing is settled
 * only when the following token is seen. The first error ends the run, with earlier tokens left in
 * the tree.
 */
#include "text/lexer.h"

#include <cstdint>
#include <string>

#include "syntax/vec.h"
#include "text/literal_check.h"
#include "text/unicode.h"

namespace tamblet {
namespace {

// Lies above the last Unicode code point, 0x10FFFF, so no character decoded from the source can be
// equal to it.
constexpr char32_t kEof = 0xFFFFFFFFu;
constexpr size_t kMaxRawHashes = 255;

// The single quote is left out because a `'` token is made only as the first half of a lifetime.
// Brackets are left out because they become Open and Close tokens.
bool is_punct_char(char32_t c) {
  switch (c) {
    case '=': case '<': case '>': case '!': case '~': case '+': case '-': case '*':
    case '/': case '%': case '^': case '&': case '|': case '@': case '.': case ',':
    case ';': case ':': case '#': case '$': case '?':
      return true;
    default:
      return false;
  }
}

bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char32_t c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A character inside backticks-free messages, as the compiler shows it.
std::string shown_char(char32_t c) {
  std::string out;
  if (c >= 0x20 && c <= 0x7E) {
    out += static_cast<char>(c);
    return out;
  }
  if (c == kEof) return "end of input";
  static const char kHex[] = "0123456789abcdef";
  std::string digits;
  for (char32_t v = c; v != 0 || digits.empty(); v >>= 4) digits.insert(digits.begin(), kHex[v & 0xF]);
  return "\\u{" + digits + "}";
}

// Names that the compiler refuses to take as raw identifiers.
bool can_be_raw(std::string_view name) {
  return name != "_" && name != "crate" && name != "self" && name != "super" && name != "Self";
}

// The text of a doc comment as the compiler hands it to a macro: a string
// literal whose content is escaped character by character.
void append_doc_string(std::string& out, std::string_view content) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < content.size();) {
    // decode_utf8() sets the byte length, and the loop advances by it, so a character of several
    // bytes is copied or escaped as a whole.
    size_t len = 1;
    char32_t c = decode_utf8(content, i, len);
    switch (c) {
      case 0: out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      default:
        if (is_grapheme_extend(c) || !is_printable(c)) {
          std::string digits;
          for (char32_t v = c; v != 0 || digits.empty(); v >>= 4) {
            digits.insert(digits.begin(), kHex[v & 0xF]);
          }
          out += "\\u{" + digits + "}";
        } else {
          out.append(content.substr(i, len));
        }
    }
    i += len;
  }
  out += '"';
}

// None marks a plain comment, which yields no token and only counts as a gap between tokens. Outer
// and Inner become attributes without and with a `!`.
enum class DocStyle : uint8_t { None, Outer, Inner };

// Holds the state of a single pass. The cursor must stand on the first byte of a character or at
// the end of the source; bytewise steps keep this because they stop only at ASCII bytes, which
// never occur inside a longer UTF-8 sequence.
class Lexer {
 public:
  Lexer(std::string_view src, Tree& tree, SourceMap& map) : src_(src), tree_(tree), map_(map) {}

  Status run();

 private:
  // ---- reading (positions are byte offsets; the source is valid UTF-8) ----
  char32_t at(size_t i) const {
    // Reading past the end gives kEof, so callers may look ahead without checking bounds first.
    if (i >= src_.size()) return kEof;
    auto b = static_cast<unsigned char>(src_[i]);
    if (b < 0x80) return b;
    size_t len = 1;
    return decode_utf8(src_, i, len);
  }
  size_t width(size_t i) const {
    size_t len = 1;
    if (i < src_.size() && static_cast<unsigned char>(src_[i]) >= 0x80) decode_utf8(src_, i, len);
    return len;
  }
  char32_t first() const { return at(pos_); }
  // The code point n characters after the cursor's.
  char32_t nth(int n) const {
    // Steps over whole characters, so `nth(1)` after an `é` is the next character and not its
    // second byte.
    size_t i = pos_;
    for (int k = 0; k < n; ++k) {
      if (i >= src_.size()) return kEof;
      i += width(i);
    }
    return at(i);
  }
  void bump() {
    if (pos_ < src_.size()) pos_ += width(pos_);
  }
  void eat_ident_continue() {
    while (is_xid_continue(first())) bump();
  }
  // Takes the identifier glued to a literal, such as `u8` in `1u8`. The suffix stays part of the
  // literal's text, and its name is not checked here.
  void eat_suffix() {
    if (!is_ident_start(first())) return;
    bump();
    eat_ident_continue();
  }
  // Underscores are consumed but do not count, so `0b__` has no digits. Digits too large for the
  // base are taken as well; number() rejects them later, where it can point at the exact one.
  bool eat_decimal_digits() {
    bool any = false;
    for (char32_t c = first(); is_digit(c) || c == '_'; c = first()) {
      any |= c != '_';
      bump();
    }
    return any;
  }
  bool eat_hex_digits() {
    bool any = false;
    for (char32_t c = first(); is_hex_digit(c) || c == '_'; c = first()) {
      any |= c != '_';
      bump();
    }
    return any;
  }
  std::string_view slice(size_t lo, size_t hi) const { return src_.substr(lo, hi - lo); }
  // Source text with each CR of a CRLF pair dropped, as the compiler reads files.
  std::string_view normalized(size_t lo, size_t hi) {
    // The result views either the source or scratch_, and in the second case it holds only until
    // the next call. A CR without a following LF is kept, so callers can still find it.
    std::string_view s = slice(lo, hi);
    if (s.find('\r') == std::string_view::npos) return s;
    scratch_.clear();
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
      scratch_ += s[i];
    }
    return scratch_;
  }

  // ---- trivia ----
  DocStyle line_doc_style(size_t i) const {
    if (at(i + 2) == '!') return DocStyle::Inner;
    // A fourth slash makes the comment plain again, so a rule such as `//////` is no
    // documentation.
    if (at(i + 2) == '/' && at(i + 3) != '/') return DocStyle::Outer;
    return DocStyle::None;
  }
  DocStyle block_doc_style(size_t i) const {
    if (at(i + 2) == '!') return DocStyle::Inner;
    if (at(i + 2) == '*' && at(i + 3) != '*' && at(i + 3) != '/') return DocStyle::Outer;
    return DocStyle::None;
  }
  // End of the block comment starting at i, or npos when it never closes.
  size_t block_comment_end(size_t i) const {
    size_t depth = 1;
    size_t j = i + 2;
    while (j < src_.size()) {
      if (src_[j] == '/' && j + 1 < src_.size() && src_[j + 1] == '*') {
        ++depth;
        j += 2;
      } else if (src_[j] == '*' && j + 1 < src_.size() && src_[j + 1] == '/') {
        j += 2;
        if (--depth == 0) return j;
      } else {
        ++j;
      }
    }
    return std::string_view::npos;
  }
  // Gives the position of the newline itself, which is left for run() to read as whitespace, or
  // the end of the source on the last line.
  size_t line_end(size_t i) const {
    size_t nl = src_.find('\n', i);
    return nl == std::string_view::npos ? src_.size() : nl;
  }
  void skip_shebang();

  // ---- tokens ----
  Error error(size_t lo, size_t hi, std::string message) {
    return Error::at(map_.add(static_cast<uint32_t>(lo), static_cast<uint32_t>(hi)),
                     String(message));
  }
  SpanId span(size_t lo, size_t hi) {
    return map_.add(static_cast<uint32_t>(lo), static_cast<uint32_t>(hi));
  }
  uint32_t push(Token t, std::string_view text) {
    // The offset is the buffer's length before the text is appended. Each token starts out as its
    // own origin, and the returned index is what groups use to link their ends.
    t.text_off = static_cast<uint32_t>(tree_.text.size());
    t.text_len = static_cast<uint32_t>(text.size());
    tree_.text.append(text);
    auto index = static_cast<uint32_t>(tree_.tokens.size());
    t.origin = index;
    tree_.tokens.push_back(t);
    return index;
  }
  // Any token but operator punctuation: the punctuation before it stays Alone.
  void other_token() {
    // Forgets the pending punctuation, so an operator further on cannot turn it Joint across this
    // token. In `+a=`, the `a` keeps the `+` Alone.
    joinable_ = kNoOrigin;
    trivia_ = false;
  }
  uint32_t push_ident(std::string_view name, SpanId sp, bool raw) {
    other_token();
    Token t;
    t.kind = TokKind::Ident;
    t.raw = raw;
    t.span = sp;
    return push(t, name);
  }
  // For punctuation made up by the lexer, as in a doc attribute. Unlike punct() it does not leave
  // the token open for joining, so its neighbours do not change its spacing.
  void push_punct_alone(char c, SpanId sp) {
    other_token();
    Token t;
    t.kind = TokKind::Punct;
    t.span = sp;
    push(t, std::string_view(&c, 1));
  }
  void push_literal(std::string_view text, SpanId sp) {
    other_token();
    Token t;
    t.kind = TokKind::Literal;
    t.span = sp;
    push(t, text);
  }
  // A lifetime becomes two tokens, a Joint `'` and an identifier without the quote, and both carry
  // the span of the whole lifetime.
  void push_lifetime(size_t lo, size_t hi, std::string_view name, bool raw) {
    SpanId sp = span(lo, hi);
    other_token();
    Token q;
    q.kind = TokKind::Punct;
    q.spacing = Spacing::Joint;
    q.span = sp;
    push(q, "'");
    push_ident(name, sp, raw);
  }
  // `whole` is the span of the entire group, whose end is not known yet for a group read from the
  // source; `delim` covers the opening character alone.
  uint32_t push_open(Delim d, SpanId whole, SpanId delim) {
    other_token();
    Token t;
    t.kind = TokKind::Open;
    t.delim = d;
    t.span = whole;
    t.delim_span = delim;
    return push(t, "");
  }
  void push_close(Delim d, uint32_t open, SpanId delim) {
    other_token();
    Token t;
    t.kind = TokKind::Close;
    t.delim = d;
    t.span = tree_.tokens[open].span;
    t.delim_span = delim;
    t.match = open;
    // push() may move the token array as it grows. Since C++17 the right side of an assignment is
    // evaluated first, so the opening token is looked up only after that. Both ends then hold each
    // other's index.
    tree_.tokens[open].match = push(t, "");
  }

  // Those that take no positions start with the cursor on the token's first character, and on
  // success leave it behind the token. doc_comment() and checked_literal() are called once the
  // cursor is already past the text, and work from the offsets they are given.
  Status punct();
  Status open_group(Delim d);
  Status close_group(Delim d);
  Status line_comment();
  Status block_comment();
  Status doc_comment(size_t lo, size_t hi, size_t content_lo, size_t content_hi, DocStyle style);
  Status ident();
  Status raw_ident();
  Status number();
  Status quote(bool byte);
  Status quoted_string(size_t lo, LiteralMode mode);
  Status raw_string(size_t lo, LiteralMode mode);
  Status reserved_hashes();
  Status checked_literal(size_t lo, size_t body_lo, size_t body_hi, LiteralMode mode);

  std::string_view src_;
  Tree& tree_;
  SourceMap& map_;
  size_t pos_ = 0;
  // Backing store for normalized(), kept as a member so that its memory is reused from one literal
  // to the next.
  std::string scratch_;

  // An opening delimiter still waiting for its partner: the index of its token, and the kind that
  // the closing one must have.
  struct OpenGroup {
    uint32_t token;
    Delim delim;
  };
  Vec<OpenGroup> groups_;

  // The last operator Punct, while it may still join the next token; and
  // whether whitespace or a comment came after it.
  uint32_t joinable_ = kNoOrigin;
  bool trivia_ = false;
};

void Lexer::skip_shebang() {
  if (src_.substr(pos_, 2) != "#!") return;
  // `#!` followed (past whitespace and plain comments) by `[` is an inner
  // attribute, not a shebang.
  size_t i = pos_ + 2;
  while (i < src_.size()) {
    if (is_rust_whitespace(at(i))) {
      i += width(i);
    } else if (src_.substr(i, 2) == "//" && line_doc_style(i) == DocStyle::None) {
      i = line_end(i);
    } else if (src_.substr(i, 2) == "/*" && block_doc_style(i) == DocStyle::None) {
      size_t end = block_comment_end(i);
      // A comment that never closes cannot lead to a `[`, so the line is then taken as a shebang.
      if (end == std::string_view::npos) break;
      i = end;
    } else {
      break;
    }
  }
  // The cursor has not moved yet, so the `#!` is read again as ordinary tokens of the attribute.
  if (at(i) == '[') return;
  // Stops before the line break, and before its CR if it has one, so that the main loop sees the
  // break as whitespace.
  pos_ = line_end(pos_);
  if (pos_ > 0 && src_[pos_ - 1] == '\r') --pos_;
}

Status Lexer::run() {
  // Offsets are stored as 32-bit values; this bound makes the casts in span(), error() and push()
  // lossless.
  if (src_.size() > 0x7FFFFFF0u) return error(0, 0, "source too large");
  // Has to come before any decoding, since at() and width() rely on valid UTF-8.
  if (size_t bad = find_invalid_utf8(src_); bad != std::string_view::npos) {
    return error(bad, bad + 1, "source is not valid UTF-8");
  }
  tree_.text.reserve(tree_.text.size() + src_.size());
  // A byte order mark is skipped before the shebang test, which expects `#!` at the cursor.
  if (src_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  skip_shebang();

  while (pos_ < src_.size()) {
    char32_t c = first();
    if (is_rust_whitespace(c)) {
      bump();
      trivia_ = true;
      continue;
    }
    Status st;
    switch (c) {
      case '/':
        if (nth(1) == '/') {
          st = line_comment();
        } else if (nth(1) == '*') {
          st = block_comment();
        } else {
          st = punct();
        }
        break;
      case 'r':
        // `r#` starts a raw identifier if a name follows and a raw string otherwise. So `r#fn` is
        // an identifier, `r#"x"#` a string, and `r#1` goes to raw_string(), which reports the bad
        // character.
        if (nth(1) == '#' && is_ident_start(nth(2))) {
          st = raw_ident();
        } else if (nth(1) == '#' || nth(1) == '"') {
          st = raw_string(pos_, LiteralMode::RawStr);
        } else {
          st = ident();
        }
        break;
      case 'b':
        if (nth(1) == '\'') {
          st = quote(true);
        } else if (nth(1) == '"') {
          st = quoted_string(pos_, LiteralMode::ByteStr);
        } else if (nth(1) == 'r' && (nth(2) == '"' || nth(2) == '#')) {
          st = raw_string(pos_, LiteralMode::RawByteStr);
        } else {
          st = ident();
        }
        break;
      case 'c':
        if (nth(1) == '"') {
          st = quoted_string(pos_, LiteralMode::CStr);
        } else if (nth(1) == 'r' && (nth(2) == '"' || nth(2) == '#')) {
          st = raw_string(pos_, LiteralMode::RawCStr);
        } else {
          st = ident();
        }
        break;
      case '\'':
        st = quote(false);
        break;
      case '"':
        st = quoted_string(pos_, LiteralMode::Str);
        break;
      case '(': st = open_group(Delim::Paren); break;
      case '[': st = open_group(Delim::Bracket); break;
      case '{': st = open_group(Delim::Brace); break;
      case ')': st = close_group(Delim::Paren); break;
      case ']': st = close_group(Delim::Bracket); break;
      case '}': st = close_group(Delim::Brace); break;
      case '#':
        // Only hashes that touch count: `# #` is two ordinary tokens, while `##` and `#"` are
        // reserved.
        st = (nth(1) == '#' || nth(1) == '"') ? reserved_hashes() : punct();
        break;
      default:
        if (is_digit(c)) {
          st = number();
        } else if (is_ident_start(c)) {
          st = ident();
        } else if (is_punct_char(c)) {
          st = punct();
        } else {
          return error(pos_, pos_ + width(pos_), "unknown start of token: " + shown_char(c));
        }
    }
    TRY(st);
  }
  // The top of the stack is the innermost open group. The error points at its opening character,
  // not at the end of the source where the lack was noticed.
  if (!groups_.empty()) {
    SpanId open = tree_.tokens[groups_.back().token].delim_span;
    return Error::at(open, "this file contains an unclosed delimiter");
  }
  return Status();
}

Status Lexer::punct() {
  // Spacing is decided in hindsight. In `+=` the `+` is pushed first and turns Joint when the `=`
  // arrives with nothing between them; in `+ =` the trivia flag prevents it. The last operator of
  // a run therefore stays Alone.
  if (joinable_ != kNoOrigin && !trivia_) tree_.tokens[joinable_].spacing = Spacing::Joint;
  Token t;
  t.kind = TokKind::Punct;
  t.span = span(pos_, pos_ + 1);
  char c = src_[pos_];
  joinable_ = push(t, std::string_view(&c, 1));
  trivia_ = false;
  ++pos_;
  return Status();
}

Status Lexer::open_group(Delim d) {
  // Two separate spans with the same start: close_group() widens the first to cover the whole
  // group, and a shared one would widen the delimiter's position as well.
  SpanId whole = span(pos_, pos_ + 1);
  SpanId delim = span(pos_, pos_ + 1);
  groups_.push_back(OpenGroup{push_open(d, whole, delim), d});
  ++pos_;
  return Status();
}

Status Lexer::close_group(Delim d) {
  std::string closer(delim_close_text(d));
  if (groups_.empty()) return error(pos_, pos_ + 1, "unexpected closing delimiter: `" + closer + "`");
  if (groups_.back().delim != d) {
    return error(pos_, pos_ + 1, "mismatched closing delimiter: `" + closer + "`");
  }
  uint32_t open = groups_.back().token;
  groups_.pop_back();
  // Widens the group's span in place, so the opening token, which already holds this id, sees the
  // new end. For `(a)` at offset 4 the span grows from 4..5 to 4..7.
  map_.set_hi(tree_.tokens[open].span, static_cast<uint32_t>(pos_ + 1));
  push_close(d, open, span(pos_, pos_ + 1));
  ++pos_;
  return Status();
}

Status Lexer::line_comment() {
  size_t lo = pos_;
  DocStyle style = line_doc_style(lo);
  size_t hi = line_end(lo);
  pos_ = hi;
  if (style == DocStyle::None) {
    trivia_ = true;
    return Status();
  }
  // A CR at the end belongs to the line break and not to the text; left in, it would be reported
  // as a bare CR. The length test keeps the end from moving in front of the content.
  if (hi > lo + 3 && src_[hi - 1] == '\r') --hi;
  return doc_comment(lo, hi, lo + 3, hi, style);
}

Status Lexer::block_comment() {
  size_t lo = pos_;
  DocStyle style = block_doc_style(lo);
  size_t end = block_comment_end(lo);
  if (end == std::string_view::npos) {
    return error(lo, lo + 2, style == DocStyle::None ? "unterminated block comment"
                                                     : "unterminated block doc-comment");
  }
  pos_ = end;
  if (style == DocStyle::None) {
    trivia_ = true;
    return Status();
  }
  return doc_comment(lo, end, lo + 3, end - 2, style);
}

// Emits the tokens of `#[doc = "..."]`, with a `!` after the `#` for the inner style. All of them
// share the span of the comment, so an error on any of them points at the comment in the source.
Status Lexer::doc_comment(size_t lo, size_t hi, size_t content_lo, size_t content_hi,
                          DocStyle style) {
  std::string_view content = normalized(content_lo, content_hi);
  // CRLF pairs are already reduced to LF, so any CR still present stands alone. Its offset in the
  // shortened text may differ from the one in the source, hence the second search.
  if (content.find('\r') != std::string_view::npos) {
    // Find the bare CR in the source itself for the error's position.
    for (size_t i = content_lo; i < content_hi; ++i) {
      if (src_[i] == '\r' && !(i + 1 < content_hi && src_[i + 1] == '\n')) {
        return error(i, i + 1, "bare CR not allowed in doc-comment");
      }
    }
  }
  std::string lit;
  append_doc_string(lit, content);
  SpanId sp = span(lo, hi);
  push_punct_alone('#', sp);
  if (style == DocStyle::Inner) push_punct_alone('!', sp);
  uint32_t open = push_open(Delim::Bracket, sp, sp);
  push_ident("doc", sp, false);
  push_punct_alone('=', sp);
  push_literal(lit, sp);
  push_close(Delim::Bracket, open, sp);
  return Status();
}

Status Lexer::ident() {
  size_t lo = pos_;
  bump();
  eat_ident_continue();
  char32_t next = first();
  // A name that touches a quote or a `#` is a reserved literal prefix. The valid forms with `r`,
  // `b` and `c` were picked out by run() before, so `x"a"` and `b#` end here, while `x "a"` is two
  // tokens.
  if (next == '#' || next == '"' || next == '\'') {
    return error(lo, pos_, "prefix `" + std::string(slice(lo, pos_)) + "` is unknown");
  }
  push_ident(slice(lo, pos_), span(lo, pos_), false);
  return Status();
}

Status Lexer::raw_ident() {
  size_t lo = pos_;
  pos_ += 2;
  size_t name_lo = pos_;
  bump();
  eat_ident_continue();
  // The stored text leaves out the `r#`, and the token's raw flag records it: `r#fn` gives the
  // text `fn` with raw set.
  std::string_view name = slice(name_lo, pos_);
  if (!can_be_raw(name)) {
    return error(lo, pos_, "`" + std::string(name) + "` cannot be a raw identifier");
  }
  push_ident(name, span(lo, pos_), true);
  return Status();
}

Status Lexer::number() {
  size_t lo = pos_;
  // Scans first and judges afterwards: the number and its suffix are consumed as far as they go,
  // and only then are errors raised, so a malformed number is reported as one piece.
  enum class Base { Decimal, Binary, Octal, Hex } base = Base::Decimal;
  bool empty_int = false;
  bool is_float = false;
  bool empty_exponent = false;
  // The sign is optional but a digit is not: `1e+` and `1e_` both set empty_exponent, which is
  // reported after the suffix is taken.
  auto exponent = [&] {
    bump();  // e or E
    if (first() == '-' || first() == '+') bump();
    empty_exponent = !eat_decimal_digits();
    is_float = true;
  };
  char32_t first_digit = first();
  bump();
  bool done = false;
  if (first_digit == '0') {
    switch (first()) {
      case 'b':
        base = Base::Binary;
        bump();
        empty_int = !eat_decimal_digits();
        done = empty_int;
        break;
      case 'o':
        base = Base::Octal;
        bump();
        empty_int = !eat_decimal_digits();
        done = empty_int;
        break;
      case 'x':
        base = Base::Hex;
        bump();
        // `e` counts as a hex digit here, so `0x1e5` is an integer and never reaches the exponent
        // test, unlike `0b1e5`, which is rejected as a binary float.
        empty_int = !eat_hex_digits();
        done = empty_int;
        break;
      case '.': case 'e': case 'E':
        break;
      default:
        if (is_digit(first()) || first() == '_') {
          eat_decimal_digits();
        } else {
          // A lone `0` followed by neither a digit, a dot nor an exponent is complete, as in
          // `0u8`.
          done = true;
        }
    }
  } else {
    eat_decimal_digits();
  }
  if (!done) {
    // `1..2`, `1.foo()` and `1._x` keep the dot out of the number.
    if (first() == '.' && nth(1) != '.' && !is_ident_start(nth(1))) {
      bump();
      // A dot with no digits behind it still makes a float, as in `1.`. An exponent is looked for
      // only after fraction digits, as in `2.5e3`.
      is_float = true;
      if (is_digit(first())) {
        eat_decimal_digits();
        if (first() == 'e' || first() == 'E') exponent();
      }
    } else if (first() == 'e' || first() == 'E') {
      exponent();
    }
  }
  // Marks the end of the digits, so that the suffix stays out of the digit check and of the errors
  // about the number itself.
  size_t number_hi = pos_;
  eat_suffix();

  if (empty_int) return error(lo, number_hi, "no valid digits found for number");
  if (is_float) {
    if (empty_exponent) return error(lo, pos_, "expected at least one digit in exponent");
    const char* name = base == Base::Hex ? "hexadecimal" : base == Base::Octal ? "octal"
                       : base == Base::Binary ? "binary" : nullptr;
    if (name) return error(lo, number_hi, std::string(name) + " float literal is not supported");
  } else if (base == Base::Binary || base == Base::Octal) {
    char limit = base == Base::Binary ? '1' : '7';
    // Starts behind the two-character base prefix. In `0b102` the `2` at offset 4 exceeds the
    // limit `1`, and the error covers that one character.
    for (size_t i = lo + 2; i < number_hi; ++i) {
      if (src_[i] != '_' && src_[i] > limit) {
        return error(i, i + 1, std::string("invalid digit for a base ") +
                                   (base == Base::Binary ? "2" : "8") + " literal");
      }
    }
  }
  push_literal(slice(lo, pos_), span(lo, pos_));
  return Status();
}

// Takes the body without its delimiters, and expects the cursor to be behind the closing delimiter
// and any suffix, because the token's text runs from `lo` to the cursor.
Status Lexer::checked_literal(size_t lo, size_t body_lo, size_t body_hi, LiteralMode mode) {
  std::string_view body = normalized(body_lo, body_hi);
  auto problem = check_literal_body(body, mode);
  if (problem) {
    // Offsets in the normalized body: map back by skipping dropped CRs.
    auto to_source = [&](size_t off) {
      // Counts kept bytes until `off` is reached. For a source body of `a`, CR, LF, `b`, offset 2
      // in the normalized text is the `b`, which lies at offset 3 in the source.
      size_t i = body_lo;
      for (size_t k = 0; k < off && i < body_hi; ++i) {
        if (src_[i] == '\r' && i + 1 < body_hi && src_[i + 1] == '\n') continue;
        ++k;
      }
      return i;
    };
    return error(to_source(problem->lo), to_source(problem->hi), problem->message);
  }
  // Normalizes again, now with prefix, quotes and suffix. This may overwrite the buffer that
  // `body` views, so `body` must not be used from here on.
  push_literal(normalized(lo, pos_), span(lo, pos_));
  return Status();
}

// At a `'` (a character literal or a lifetime), or at the `b` of a byte literal.
Status Lexer::quote(bool byte) {
  size_t lo = pos_;
  if (byte) bump();
  bump();  // '
  char32_t f = first();
  char32_t s = nth(1);
  // A quote as the second character means a character literal, so `'a'` is one and `'a` is not.
  // Digits are let through too, so that `'1a` gets the message about lifetimes below.
  bool can_be_lifetime = !byte && s != '\'' && (is_ident_start(f) || is_digit(f));
  if (!can_be_lifetime) {
    size_t body_lo = pos_;
    bool terminated = false;
    // Exactly one character between quotes. A backslash is excluded because the quote after it is
    // escaped: `'\''` needs the loop.
    if (s == '\'' && f != '\\') {
      bump();
      bump();
      terminated = true;
    } else {
      while (true) {
        char32_t c = first();
        if (c == '\'') {
          bump();
          terminated = true;
          break;
        }
        // Gives up at a `/`, which may begin a comment, and at a line end unless the closing quote
        // comes right after it, so a stray quote does not swallow the rest of the source.
        if (c == '/' || c == kEof || (c == '\n' && nth(1) != '\'')) break;
        // Steps over the backslash here and the escaped character below, so an escaped quote does
        // not end the literal.
        if (c == '\\') bump();
        bump();
      }
    }
    if (!terminated) {
      return error(lo, pos_, byte ? "unterminated byte constant" : "unterminated character literal");
    }
    // Must be taken before the suffix is read, while the cursor is still right behind the closing
    // quote.
    size_t body_hi = pos_ - 1;
    eat_suffix();
    return checked_literal(lo, body_lo, body_hi, byte ? LiteralMode::Byte : LiteralMode::Char);
  }
  if (f == 'r' && s == '#' && is_ident_start(nth(2))) {
    bump();
    bump();
    size_t name_lo = pos_;
    bump();
    eat_ident_continue();
    std::string_view name = slice(name_lo, pos_);
    // A quote after the name means that a character literal was intended, so this is tested before
    // the name itself is judged.
    if (first() == '\'') {
      return error(lo, pos_ + 1, "character literal may only contain one codepoint");
    }
    if (!can_be_raw(name)) {
      return error(lo, pos_, "`" + std::string(name) + "` cannot be a raw lifetime");
    }
    push_lifetime(lo, pos_, name, true);
    return Status();
  }
  bool starts_with_number = is_digit(f);
  bump();
  eat_ident_continue();
  if (first() == '\'') {
    // `'ab'`: a character literal with too much in it.
    bump();
    return checked_literal(lo, lo + 1, pos_ - 1, LiteralMode::Char);
  }
  // Comes after the test for a closing quote, so `'12'` is treated as an overlong character
  // literal and only an unclosed `'12` as a lifetime.
  if (starts_with_number) return error(lo, pos_, "lifetimes cannot start with a number");
  if (first() == '#') {
    return error(lo, pos_, "prefix `" + std::string(slice(lo, pos_)) + "` is unknown");
  }
  push_lifetime(lo, pos_, slice(lo + 1, pos_), false);
  return Status();
}

Status Lexer::quoted_string(size_t lo, LiteralMode mode) {
  while (first() != '"') bump();  // the prefix letter, if any
  bump();
  size_t body_lo = pos_;
  while (true) {
    if (pos_ >= src_.size()) {
      const char* what = mode == LiteralMode::ByteStr ? "unterminated double quote byte string"
                         : mode == LiteralMode::CStr  ? "unterminated C string"
                                                      : "unterminated double quote string";
      return error(lo, pos_, what);
    }
    char c = src_[pos_];
    if (c == '"') break;
    // Only `\\` and `\"` matter for finding the end. In `"a\\"` the two backslashes are taken as a
    // pair, so the quote after them closes the string. Whether other escapes are valid is left to
    // checked_literal().
    if (c == '\\' && pos_ + 1 < src_.size() && (src_[pos_ + 1] == '\\' || src_[pos_ + 1] == '"')) {
      ++pos_;
    }
    ++pos_;
  }
  size_t body_hi = pos_;
  ++pos_;
  eat_suffix();
  return checked_literal(lo, body_lo, body_hi, mode);
}

Status Lexer::raw_string(size_t lo, LiteralMode mode) {
  while (first() != 'r') bump();  // `b` or `c`
  bump();
  size_t hashes = 0;
  while (first() == '#') {
    ++hashes;
    bump();
  }
  if (first() != '"') {
    char32_t bad = first();
    bump();
    return error(lo, pos_, "found invalid character; only `#` is allowed in raw string delimitation: " +
                               shown_char(bad));
  }
  bump();
  size_t body_lo = pos_;
  size_t body_hi = 0;
  while (true) {
    size_t quote = src_.find('"', pos_);
    if (quote == std::string_view::npos) {
      pos_ = src_.size();
      return error(lo, lo + 1, "unterminated raw string");
    }
    // Tries every quote in turn as the closing one. In `r##"a"#b"##` the quote after `a` is
    // followed by one `#` of two, so the search goes on from there and ends at the last quote.
    pos_ = quote + 1;
    size_t closing = 0;
    // Takes no more hashes than the opening had; further ones are left for the next token.
    while (closing < hashes && first() == '#') {
      ++closing;
      bump();
    }
    if (closing == hashes) {
      body_hi = quote;
      break;
    }
  }
  // Tested only once the end is found, so the error covers the entire literal.
  if (hashes > kMaxRawHashes) {
    return error(lo, pos_, "too many `#` symbols: raw strings may be delimited by up to 255 `#` "
                           "symbols, but found " + std::to_string(hashes));
  }
  eat_suffix();
  return checked_literal(lo, body_lo, body_hi, mode);
}

// `#"…"#` and `##` are reserved since the 2024 edition.
Status Lexer::reserved_hashes() {
  size_t lo = pos_;
  while (first() == '#') bump();
  if (first() != '"') return error(lo, pos_, "reserved multi-hash token is forbidden");
  bump();
  while (true) {
    if (pos_ >= src_.size()) return error(lo, pos_, "unterminated double quote string");
    char c = src_[pos_];
    if (c == '"') break;
    if (c == '\\' && pos_ + 1 < src_.size() && (src_[pos_ + 1] == '\\' || src_[pos_ + 1] == '"')) {
      ++pos_;
    }
    ++pos_;
  }
  ++pos_;
  while (first() == '#') bump();
  return error(lo, pos_, "invalid string literal");
}

}  // namespace

Status lex(std::string_view source, Tree& tree, SourceMap& map) {
  // Comes first because the lexer reads the text back from the map and adds spans to it. The tree
  // is not cleared: tokens and text are appended to what it already holds.
  map.reset(source);
  Lexer lexer(map.source(), tree, map);
  return lexer.run();
}

}  // namespace tamblet
