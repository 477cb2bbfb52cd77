/*
 * Turns a host stream of flat records into tokens at the end of the tree, refusing the first
 * record that breaks a rule. Limits on the whole stream are checked first, then its text is
 * appended in one piece, and one pass over the records checks and converts each. Text offsets and
 * group links count from the stream's start, so both are shifted by what the tree held before. A
 * stack of open groups proves that the delimiters nest.
 */
#include "bridge/load.h"


#include "bridge/limits.h"
#include "syntax/string.h"
#include "syntax/vec.h"

namespace tamblet {

// The record encoding mirrors the token model value for value.
static_assert(TB_IDENT == static_cast<int>(TokKind::Ident));
static_assert(TB_PUNCT == static_cast<int>(TokKind::Punct));
static_assert(TB_LITERAL == static_cast<int>(TokKind::Literal));
static_assert(TB_OPEN == static_cast<int>(TokKind::Open));
static_assert(TB_CLOSE == static_cast<int>(TokKind::Close));
// The loader casts delimiters and spacing straight from record to token, which is right only while
// these values agree.
static_assert(TB_PAREN == static_cast<int>(Delim::Paren));
static_assert(TB_BRACE == static_cast<int>(Delim::Brace));
static_assert(TB_BRACKET == static_cast<int>(Delim::Bracket));
static_assert(TB_NONE == static_cast<int>(Delim::None));
static_assert(TB_ALONE == static_cast<int>(Spacing::Alone));
static_assert(TB_JOINT == static_cast<int>(Spacing::Joint));
static_assert(TB_SPAN_DERIVED_BIT == SpanId::kDerivedBit);
static_assert(TB_SPAN_CALL_SITE == SpanId::kCallSiteRaw);
static_assert(TB_SPAN_MIXED_SITE == SpanId::kMixedSiteRaw);

namespace {

// The number is the record's index in its own stream, not in the tree; failures of the stream as a
// whole pass 0.
Error malformed(Str what, uint32_t record) {
  return internal_error("malformed input stream: " + String(what) + " at record " + decimal(record));
}

}  // namespace

Result<TokenRange> load_stream(Tree& tree, const tb_stream& s, bool keep_origin, uint32_t room) {
  if (s.count > 0 && s.records == nullptr) return malformed("records missing", 0);
  if (s.text_len > 0 && s.text == nullptr) return malformed("text missing", 0);
  if (s.span_count >= SpanId::kDerivedBit) return malformed("span table too large", 0);
  size_t base = tree.tokens.size();
  size_t text_base = tree.text.size();
  // Keeps every shifted index and offset within 32 bits, so the narrowing casts below lose
  // nothing.
  if (s.count > kMaxRecordCount || base + s.count > kMaxRecordCount ||
      text_base + s.text_len > kMaxRecordCount) {
    return malformed("stream too large", 0);
  }
  tree.text.append(s.text ? s.text : "", s.text_len);
  // After the checks above: a stream they refuse reserves nothing.
  const uint64_t wanted = base + uint64_t{room < 1 ? 1 : room} * s.count;
  // With 10 tokens present, 100 records and room 3, this reserves 310; a room of 0 counts as 1.
  tree.tokens.reserve(static_cast<size_t>(wanted < kMaxRecordCount ? wanted : kMaxRecordCount));
  Vec<uint32_t> open;  // records of the groups not yet closed
  tree.work += s.count;
  for (uint32_t i = 0; i < s.count; ++i) {
    const tb_record& r = s.records[i];
    // Subtracts instead of adding, since offset 8 plus length 0xFFFFFFFC would wrap to 4 and pass.
    if (r.text_off > s.text_len || r.text_len > s.text_len - r.text_off) {
      return malformed("text slice out of range", i);
    }
    if (r.span >= s.span_count) return malformed("span index out of range", i);
    Token t;
    t.text_off = static_cast<uint32_t>(text_base + r.text_off);
    t.text_len = r.text_len;
    t.span = SpanId::input(r.span);
    t.origin = keep_origin ? i : kNoOrigin;
    switch (r.kind) {
      case TB_IDENT:
        if (r.text_len == 0) return malformed("empty identifier", i);
        if (r.raw > 1) return malformed("bad raw flag", i);
        t.kind = TokKind::Ident;
        t.raw = r.raw == 1;
        break;
      case TB_PUNCT:
        if (r.text_len != 1) return malformed("punctuation is not one character", i);
        if (r.spacing > TB_JOINT) return malformed("bad spacing", i);
        t.kind = TokKind::Punct;
        t.spacing = static_cast<Spacing>(r.spacing);
        break;
      case TB_LITERAL:
        if (r.text_len == 0) return malformed("empty literal", i);
        t.kind = TokKind::Literal;
        break;
      case TB_OPEN:
      case TB_CLOSE: {
        if (r.delim > TB_NONE) return malformed("bad delimiter", i);
        if (r.aux >= s.span_count) return malformed("delimiter span index out of range", i);
        t.delim = static_cast<Delim>(r.delim);
        t.delim_span = SpanId::input(r.aux);
        t.text_len = 0;
        if (r.kind == TB_OPEN) {
          // An OPEN must point forward; whether its partner agrees is checked once the CLOSE is
          // reached.
          if (r.match <= i || r.match >= s.count) return malformed("group end out of range", i);
          t.kind = TokKind::Open;
          open.push_back(i);
        } else {
          // Matching the innermost open group also proves r.match a valid earlier index before it
          // is read.
          if (open.empty() || open.back() != r.match) return malformed("unbalanced group", i);
          const tb_record& o = s.records[r.match];
          if (o.match != i || o.delim != r.delim) return malformed("mismatched group", i);
          open.pop_back();
          t.kind = TokKind::Close;
        }
        // With base 10, a pair at records 0 and 1 becomes tokens 10 and 11, linked to each other.
        t.match = static_cast<uint32_t>(base + r.match);
        break;
      }
      default:
        return malformed("bad token kind", i);
    }
    tree.tokens.push_back(t);
  }
  // Reports the innermost group left open.
  if (!open.empty()) return malformed("unclosed group", open.back());
  return TokenRange{static_cast<uint32_t>(base), static_cast<uint32_t>(base + s.count)};
}

}  // namespace tamblet
