#include "bridge/encoder.h"

#include "bridge/group_table.h"
#include "bridge/limits.h"
#include "bridge/run_marker.h"
#include "syntax/c_library.h"
#include "syntax/str.h"

namespace tamblet {

namespace {

Error bad_output(Str what) {
  return internal_error("cannot encode output: " + String(what));
}

// Where the item stream's text sits unchanged in the tree's text (load_stream
// copies it in one piece), found from the first printed input token and
// checked once; kNoBase when it is not there.
constexpr uint64_t kNoBase = ~uint64_t{0};

uint64_t input_text_base(const Tree& tree, const Vec<uint32_t>& printed,
                         const tb_stream& item) {
  if (item.text_len == 0 || item.text == nullptr) return kNoBase;
  // The first few printed tokens hold an input token with text, or (a
  // wholly new output) none needs it.
  const size_t look = printed.size() < 64 ? printed.size() : 64;
  for (size_t k = 0; k < look; ++k) {
    if (printed[k] >= tree.tokens.size()) return kNoBase;
    const Token& t = tree.tok(printed[k]);
    if (t.origin >= item.count || t.text_len == 0) continue;
    const tb_record& r = item.records[t.origin];
    if (r.text_off > t.text_off) return kNoBase;
    const uint64_t base = t.text_off - r.text_off;
    if (base > tree.text.size() || item.text_len > tree.text.size() - base) return kNoBase;
    if (__builtin_memcmp(tree.text.data() + base, item.text, item.text_len) != 0) return kNoBase;
    return base;
  }
  return kNoBase;
}

// Whether token `t` has the text of input record `r` (whose slice is in
// range). A token still at its place in the copy of the input text has it.
bool same_text(const Tree& tree, const Token& t, const tb_stream& item, const tb_record& r,
               uint64_t text_base) {
  if (r.text_len != t.text_len) return false;
  if (text_base != kNoBase && t.text_off == text_base + r.text_off) return true;
  if (t.text_off > tree.text.size() || t.text_len > tree.text.size() - t.text_off) return false;
  if (r.text_len == 0) return true;
  const char* a = tree.text.data() + t.text_off;
  const char* b = item.text + r.text_off;
  return a[0] == b[0] && __builtin_memcmp(a + 1, b + 1, r.text_len - 1) == 0;
}

// Whether printed token t is exactly input record `t.origin` of the item
// stream: nothing about it was changed on the way through the core.
bool is_pristine(const Tree& tree, const Token& t, const tb_stream& item, uint64_t text_base) {
  if (t.origin == kNoOrigin || t.origin >= item.count) return false;
  const tb_record& r = item.records[t.origin];
  if (r.text_off > item.text_len || r.text_len > item.text_len - r.text_off) return false;
  if (r.kind != static_cast<uint8_t>(t.kind) || r.span != t.span.raw) return false;
  switch (t.kind) {
    case TokKind::Ident:
      return (r.raw != 0) == t.raw && same_text(tree, t, item, r, text_base);
    case TokKind::Punct:
      return r.spacing == static_cast<uint8_t>(t.spacing) && same_text(tree, t, item, r, text_base);
    case TokKind::Literal:
      return same_text(tree, t, item, r, text_base);
    case TokKind::Open:
    case TokKind::Close:
      return r.delim == static_cast<uint8_t>(t.delim) && r.aux == t.delim_span.raw;
  }
  return false;
}

// A span handle the host can resolve: an input span, call-site, mixed-site, or
// one of the first `derived_count` derivations.
bool valid_span(SpanId s, uint32_t span_count, size_t derived_count) {
  if (s.is_call_site() || s.is_mixed_site()) return true;
  if (s.is_input()) return s.index() < span_count;
  return s.is_derived() && s.index() < derived_count;
}

// A new string literal made by Tree::new_string_literal has the form `"…"`
// with `\\`, `\"` and `\n` as its only escapes. Such a literal is sent as its
// value so that the host builds it with the compiler's own escaping; returns
// false for anything else (sent as source text).
bool simple_string_value(Str lit, String& value) {
  if (lit.size() < 2 || lit.front() != '"' || lit.back() != '"') return false;
  value.clear();
  for (size_t k = 1; k + 1 < lit.size(); ++k) {
    char c = lit[k];
    if (c == '"') return false;
    if (c != '\\') {
      value += c;
      continue;
    }
    if (k + 2 >= lit.size()) return false;
    char e = lit[++k];
    if (e == '\\' || e == '"') {
      value += e;
    } else if (e == 'n') {
      value += '\n';
    } else {
      return false;
    }
  }
  return true;
}

// Numbers the new tokens of the output by shape: equal records (kind, raw,
// spacing, span, text) get one number and share one text slice, so the host
// builds each shape once. A new shape names in `match` its twin, the first
// shape equal to it in all but the span, and shares the twin's text slice:
// the host then copies the twin and gives it the new span instead of
// building the token again (tokens spanned at a method's own code repeat
// from method to method only so). Open addressing over the new records'
// indices; each table doubles before it is half full, so a lookup stays
// constant time.
class ShapeTable {
 public:
  // Sized for an eighth of the `printed` tokens being new shapes (a
  // rewritten item has about that many), so that most outputs never grow
  // the tables and none clears much more than it fills.
  explicit ShapeTable(size_t printed) {
    size_t slots = 64;
    while (slots < printed / 4) slots *= 2;
    shapes_.slots.assign(slots, kNoIndex);
    twins_.slots.assign(slots, kNoIndex);
  }

  // The shape of new record `r` whose text is `text`: an earlier record's
  // shape (with its text slice and twin) when one is equal, else a new
  // number, with the twin's text slice or with `text` appended to
  // `out_text`. `made` holds the new records so far; `r` goes at its end.
  void assign(tb_record& r, Str text, const tb_record* made, uint32_t made_count,
              String& out_text) {
    if (2 * (shapes_.count + 1) > shapes_.slots.size()) grow(shapes_, true, made, out_text);
    if (2 * (twins_.count + 1) > twins_.slots.size()) grow(twins_, false, made, out_text);
    const uint64_t text_hash = hash_text(text);
    uint32_t& same = find(shapes_, true, hash(text_hash, r, true), r, text, made, out_text);
    if (same != kNoIndex) {
      const tb_record& e = made[same];
      r.text_off = e.text_off;
      r.text_len = e.text_len;
      r.aux = e.aux;
      r.match = e.match;
      return;
    }
    same = made_count;
    ++shapes_.count;
    uint32_t& twin = find(twins_, false, hash(text_hash, r, false), r, text, made, out_text);
    if (twin != kNoIndex) {
      const tb_record& e = made[twin];
      r.text_off = e.text_off;
      r.text_len = e.text_len;
      r.match = e.aux;
    } else {
      r.text_off = static_cast<uint32_t>(out_text.size());
      r.text_len = static_cast<uint32_t>(text.size());
      out_text += text;
      r.match = kNoIndex;
      twin = made_count;
      ++twins_.count;
    }
    r.aux = next_shape_++;
  }

 private:
  struct Table {
    Vec<uint32_t> slots;  // indices into the new records, kNoIndex when free
    uint32_t count = 0;
  };

  // The slot of the record equal to `r` (with text `text`; in its span too
  // when `with_span`), or the free slot where it goes.
  static uint32_t& find(Table& table, bool with_span, size_t hash, const tb_record& r, Str text,
                        const tb_record* made, const String& out_text) {
    const size_t mask = table.slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      uint32_t& at = table.slots[i];
      if (at == kNoIndex) return at;
      const tb_record& e = made[at];
      if (e.kind == r.kind && e.raw == r.raw && e.spacing == r.spacing && (!with_span || e.span == r.span) &&
          Str(out_text).substr(e.text_off, e.text_len) == text) {
        return at;
      }
    }
  }

  static uint64_t load(const char* p, size_t bytes) {
    uint64_t w = 0;
    libc::memcpy(&w, p, bytes);
    return w;
  }

  static uint64_t hash_text(Str text) {
    // The text a word at a time, the last word overlapping the one before
    // (with the length, every byte counts): token texts are short. Shorter
    // than a word: two overlapping halves, or the first, middle and last
    // character, which are all of them.
    const char* p = text.data();
    const size_t len = text.size();
    constexpr uint64_t kMul = 0x100000001B3ull;
    uint64_t h = 0xCBF29CE484222325ull ^ len;
    if (len >= 8) {
      for (size_t k = 0; k + 8 < len; k += 8) h = (h ^ load(p + k, 8)) * kMul;
      h = (h ^ load(p + len - 8, 8)) * kMul;
    } else if (len >= 4) {
      h = (h ^ (load(p, 4) | load(p + len - 4, 4) << 32)) * kMul;
    } else if (len > 0) {
      const auto c = [&](size_t k) { return uint64_t{static_cast<unsigned char>(p[k])}; };
      h = (h ^ (c(0) | c(len / 2) << 8 | c(len - 1) << 16)) * kMul;
    }
    return h;
  }

  // The text's hash with the other fields of the key (the span only when
  // `with_span`).
  static size_t hash(uint64_t text_hash, const tb_record& r, bool with_span) {
    uint64_t h = text_hash;
    if (with_span) h ^= uint64_t{r.span} << 24;
    h ^= (uint64_t{r.kind} << 3) ^ (uint64_t{r.raw} << 1) ^ r.spacing;
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 32));
  }

  static void grow(Table& table, bool with_span, const tb_record* made, const String& out_text) {
    Vec<uint32_t> old = tamblet::move(table.slots);
    table.slots.assign(old.empty() ? 64 : 2 * old.size(), kNoIndex);
    const size_t mask = table.slots.size() - 1;
    for (uint32_t at : old) {
      if (at == kNoIndex) continue;
      const tb_record& e = made[at];
      size_t i = hash(hash_text(Str(out_text).substr(e.text_off, e.text_len)), e, with_span) & mask;
      while (table.slots[i] != kNoIndex) i = (i + 1) & mask;
      table.slots[i] = at;
    }
  }

  Table shapes_;  // every shape's first record
  Table twins_;   // the first record of each text, kind and form
  uint32_t next_shape_ = 0;
};

// One encoding: the printed tokens in order, each one record at most,
// written into a buffer sized from the sequence. Made only for a sequence
// within kMaxRecordCount.
class Encoder {
 public:
  Encoder(const Tree& tree, const Vec<uint32_t>& printed, const tb_stream& item,
          EncodedOutput& out);
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  Status run();

 private:
  // An open group of the printed sequence while its contents are encoded.
  struct OpenGroup {
    uint32_t record;       // its OPEN record in the output
    Delim delim;
    uint32_t origin;       // input index of its Open when the Open is pristine
    uint32_t next_origin;  // input index the next pristine content token must have
    bool pristine;         // everything so far is the input group's contents in order
    bool in_place;         // the Open sat where the enclosing group expected it
    size_t atoms_start;    // where its children start on GroupTable::atoms
  };

  Status derivations();
  // One printed token, by kind.
  Status open(const Token& t, bool pristine);
  Status close(const Token& t, bool pristine);
  void input_token(const Token& t);
  Status new_token(uint32_t i, const Token& t);
  void repeated_token(uint32_t made_index);
  // A span handle the host can resolve; input and call-site spans, the
  // common cases, without a call.
  bool span_ok(SpanId s) const;

  const Tree& tree_;
  const Vec<uint32_t>& printed_;
  const tb_stream& item_;
  EncodedOutput& out_;
  const uint32_t input_spans_;  // input span handles are below this
  const uint64_t text_base_;    // where the item's text sits in the tree's text
  // Every printed token gives at most one record here (a group's records
  // only ever collapse into one), so the records are written into a buffer
  // of that size, copied out when the runs are marked: no capacity check
  // per record.
  OwnedArray<tb_record> records_;
  uint32_t count_ = 0;  // records written
  Vec<OpenGroup> stack_;
  ShapeTable shapes_;
  GroupTable groups_;
  // The records made for new tokens (kept apart: output records of a group
  // that collapses are dropped), and for each token index the one made for it.
  OwnedArray<tb_record> made_;
  uint32_t made_count_ = 0;
  OwnedArray<uint32_t> made_for_;  // from the first new token on
  uint32_t made_for_size_ = 0;
  String value_;  // a string literal's value
};

}  // namespace

Status encode_output(const Tree& tree, const Vec<uint32_t>& printed,
                     const tb_stream& item, EncodedOutput& out) {
  out.records.clear();
  out.text.clear();
  out.derivations.clear();
  if (printed.size() > kMaxRecordCount || tree.derivations.size() > SpanId::kMaxDerived) {
    return bad_output("too many tokens");
  }
  return Encoder(tree, printed, item, out).run();
}

Encoder::Encoder(const Tree& tree, const Vec<uint32_t>& printed, const tb_stream& item,
                 EncodedOutput& out)
    : tree_(tree),
      printed_(printed),
      item_(item),
      out_(out),
      input_spans_(item.span_count < SpanId::kDerivedBit ? item.span_count : SpanId::kDerivedBit),
      text_base_(input_text_base(tree, printed, item)),
      records_(printed.size()),
      shapes_(printed.size()),
      groups_(printed.size()),
      made_(printed.size()) {}

bool Encoder::span_ok(SpanId s) const {
  return s.raw < input_spans_ || s.is_call_site() || valid_span(s, item_.span_count, tree_.derivations.size());
}

Status Encoder::derivations() {
  const size_t derived_count = tree_.derivations.size();
  for (size_t d = 0; d < derived_count; ++d) {
    const SpanDerivation& sd = tree_.derivations[d];
    // An entry may only build on the entries before it: the host resolves them in order.
    if (!valid_span(sd.location, item_.span_count, d) || !valid_span(sd.resolution, item_.span_count, d)) {
      return bad_output("invalid span derivation");
    }
    out_.derivations.push_back(tb_derivation{sd.location.raw, sd.resolution.raw});
  }
  return {};
}

Status Encoder::run() {
  TRY(derivations());
  const auto token_count = static_cast<uint32_t>(tree_.tokens.size());
  tree_.work += printed_.size();
  for (uint32_t i : printed_) {
    if (i >= token_count) return bad_output("token index out of range");
    // A token printed again (syntax cloned for every method shares its
    // tokens) gets the record it got the first time, when it was checked.
    if (i < made_for_size_ && made_for_[i] != kNoOrigin) {
      repeated_token(made_for_[i]);
      continue;
    }
    const Token& t = tree_.tok(i);
    if (!span_ok(t.span)) return bad_output("invalid span handle");
    const bool pristine = t.origin < item_.count && is_pristine(tree_, t, item_, text_base_);
    if (t.kind == TokKind::Open) {
      TRY(open(t, pristine));
    } else if (t.kind == TokKind::Close) {
      TRY(close(t, pristine));
    } else if (pristine) {
      input_token(t);
    } else {
      TRY(new_token(i, t));
    }
  }
  if (!stack_.empty()) return bad_output("unclosed group");
  tree_.work += count_;
  RunMarker(item_, count_).mark(records_.get(), count_, out_.records);
  return {};
}

void Encoder::repeated_token(uint32_t made_index) {
  const tb_record& r = made_[made_index];
  records_[count_++] = r;
  if (!stack_.empty()) {
    stack_.back().pristine = false;
    groups_.atoms.push(GroupTable::token_atom(r.aux));
  }
}

Status Encoder::open(const Token& t, bool pristine) {
  if (t.delim_span.raw >= input_spans_ && !valid_span(t.delim_span, item_.span_count, tree_.derivations.size())) {
    return bad_output("invalid span handle");
  }
  OpenGroup g;
  g.record = count_;
  g.delim = t.delim;
  g.origin = pristine ? t.origin : kNoOrigin;
  g.next_origin = pristine ? t.origin + 1 : kNoOrigin;
  g.pristine = pristine;
  g.in_place = !stack_.empty() && stack_.back().pristine && pristine && t.origin == stack_.back().next_origin;
  if (!g.in_place && !stack_.empty()) stack_.back().pristine = false;
  g.atoms_start = groups_.atoms.size();
  tb_record r{};
  r.kind = TB_OPEN;
  r.delim = static_cast<uint8_t>(t.delim);
  r.span = t.span.raw;
  r.aux = t.delim_span.raw;
  records_[count_++] = r;
  stack_.push_back(g);
  return {};
}

Status Encoder::close(const Token& t, bool pristine) {
  if (stack_.empty()) return bad_output("closing delimiter without an opening one");
  const OpenGroup g = stack_.back();
  stack_.pop_back();
  if (g.delim != t.delim) return bad_output("mismatched delimiters");
  if (t.delim_span.raw >= input_spans_ && !valid_span(t.delim_span, item_.span_count, tree_.derivations.size())) {
    return bad_output("invalid span handle");
  }
  tb_record* const rec = records_.get();
  const bool whole =
      g.pristine && pristine && t.origin == g.next_origin && item_.records[g.origin].match == t.origin;
  if (whole) {
    // The group came out exactly as it came in: one REUSE replaces its
    // OPEN and everything emitted for its contents.
    count_ = g.record;
    groups_.atoms.truncate(g.atoms_start);
    tb_record reuse{};
    reuse.kind = TB_REUSE;
    reuse.aux = g.origin;
    rec[count_++] = reuse;
    if (!stack_.empty()) {
      groups_.atoms.push(GroupTable::reuse_atom(g.origin));
      if (g.in_place) {
        stack_.back().next_origin = t.origin + 1;
      } else {
        stack_.back().pristine = false;
      }
    }
    return {};
  }
  if (!stack_.empty()) stack_.back().pristine = false;
  const tb_record& open = rec[g.record];
  const GroupTable::Found found =
      groups_.close((uint64_t{open.delim} << 32) | open.span, (uint64_t{open.aux} << 32) | t.delim_span.raw,
                    g.atoms_start, g.record);
  if (!stack_.empty()) groups_.atoms.push(GroupTable::group_atom(found.id));
  if (found.earlier) {
    // Equal to a group sent before: its records give way to one REPEAT,
    // and the first one is marked for the host to keep.
    count_ = g.record;
    bool fresh = false;
    const uint32_t slot = groups_.slot(found.id, fresh);
    if (fresh) {
      rec[found.first_open].raw = 1;
      rec[found.first_open].text_off = slot;
    }
    tb_record r{};
    r.kind = TB_REPEAT;
    r.aux = found.first_open;
    r.text_off = slot;
    rec[count_++] = r;
    return {};
  }
  tb_record r{};
  r.kind = TB_CLOSE;
  r.delim = static_cast<uint8_t>(g.delim);
  r.span = t.span.raw;
  r.aux = t.delim_span.raw;
  r.match = g.record;
  rec[g.record].match = count_;
  rec[count_++] = r;
  return {};
}

void Encoder::input_token(const Token& t) {
  // A REUSE of input token `origin` is its one field.
  tb_record reuse{};
  reuse.kind = TB_REUSE;
  reuse.aux = t.origin;
  records_[count_++] = reuse;
  if (stack_.empty()) return;
  groups_.atoms.push(GroupTable::reuse_atom(t.origin));
  // A lone input token inside the innermost open group.
  OpenGroup& g = stack_.back();
  if (g.pristine && t.origin == g.next_origin) {
    g.next_origin = t.origin + 1;
  } else {
    g.pristine = false;
  }
}

Status Encoder::new_token(uint32_t i, const Token& t) {
  if (!stack_.empty()) stack_.back().pristine = false;
  Str text = tree_.text_of(i);
  tb_record r{};
  r.kind = static_cast<uint8_t>(t.kind);
  r.span = t.span.raw;
  switch (t.kind) {
    case TokKind::Ident:
      if (text.empty()) return bad_output("empty identifier");
      r.raw = t.raw ? 1 : 0;
      break;
    case TokKind::Punct:
      if (text.size() != 1) return bad_output("punctuation is not one character");
      r.spacing = static_cast<uint8_t>(t.spacing);
      break;
    case TokKind::Literal:
      if (text.empty()) return bad_output("empty literal");
      if (simple_string_value(text, value_)) {
        r.raw = TB_LITERAL_STRING_VALUE;
        text = value_;
      } else {
        r.raw = TB_LITERAL_SOURCE;
      }
      break;
    default:
      break;
  }
  shapes_.assign(r, text, made_.get(), made_count_, out_.text);
  if (out_.text.size() > kMaxRecordCount) return bad_output("output text too large");
  if (made_for_size_ == 0) {
    // Every byte 0xFF: every entry kNoOrigin.
    static_assert(kNoOrigin == 0xFFFFFFFFu);
    const auto token_count = static_cast<uint32_t>(tree_.tokens.size());
    made_for_ = OwnedArray<uint32_t>(token_count);
    libc::memset(made_for_.get(), 0xFF, size_t{token_count} * sizeof(uint32_t));
    made_for_size_ = token_count;
  }
  made_for_[i] = made_count_;
  made_[made_count_++] = r;
  records_[count_++] = r;
  if (!stack_.empty()) groups_.atoms.push(GroupTable::token_atom(r.aux));
  return {};
}

}  // namespace tamblet
