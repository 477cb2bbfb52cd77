#include "syntax/bridge.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

namespace tamblet {

// The record encoding mirrors the token model value for value.
static_assert(TB_IDENT == static_cast<int>(TokKind::Ident));
static_assert(TB_PUNCT == static_cast<int>(TokKind::Punct));
static_assert(TB_LITERAL == static_cast<int>(TokKind::Literal));
static_assert(TB_OPEN == static_cast<int>(TokKind::Open));
static_assert(TB_CLOSE == static_cast<int>(TokKind::Close));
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

constexpr uint32_t kMaxCount = 0xFFFFFFF0u;  // keeps every index below kNoOrigin

Error malformed(std::string_view what, uint32_t record) {
  return Error::at(SpanId::call_site(), "internal error: malformed input stream: " +
                                            std::string(what) + " at record " +
                                            std::to_string(record));
}

Error bad_output(std::string_view what) {
  return Error::at(SpanId::call_site(), "internal error: cannot encode output: " + std::string(what));
}

// Where the item stream's text sits unchanged in the tree's text (load_stream
// copies it in one piece), found from the first printed input token and
// checked once; kNoBase when it is not there.
constexpr uint64_t kNoBase = ~uint64_t{0};

uint64_t input_text_base(const Tree& tree, const std::vector<uint32_t>& printed,
                         const tb_stream& item) {
  if (item.text_len == 0 || item.text == nullptr) return kNoBase;
  // The first few printed tokens hold an input token with text, or (a
  // wholly new output) none needs it.
  const size_t look = std::min<size_t>(printed.size(), 64);
  for (size_t k = 0; k < look; ++k) {
    if (printed[k] >= tree.tokens.size()) return kNoBase;
    const Token& t = tree.tok(printed[k]);
    if (t.origin >= item.count || t.text_len == 0) continue;
    const tb_record& r = item.records[t.origin];
    if (r.text_off > t.text_off) return kNoBase;
    const uint64_t base = t.text_off - r.text_off;
    if (base > tree.text.size() || item.text_len > tree.text.size() - base) return kNoBase;
    if (std::memcmp(tree.text.data() + base, item.text, item.text_len) != 0) return kNoBase;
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
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, r.text_len - 1) == 0;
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
bool simple_string_value(std::string_view lit, std::string& value) {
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
// builds each shape once. Open addressing over the new records' indices; the
// table doubles before it is half full, so a lookup stays constant time.
class ShapeTable {
 public:
  // The shape of new record `r` whose text is `text`: an earlier record's
  // shape (and its text slice) when one is equal, else a new number with
  // `text` appended to `out_text`. `made` holds the new records so far; `r`
  // goes at its end.
  void assign(tb_record& r, std::string_view text, const tb_record* made, uint32_t made_count,
              std::string& out_text) {
    if (2 * (count_ + 1) > slots_.size()) grow(made, out_text);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash(r, text) & mask;; i = (i + 1) & mask) {
      const uint32_t at = slots_[i];
      if (at == kEmpty) {
        r.text_off = static_cast<uint32_t>(out_text.size());
        r.text_len = static_cast<uint32_t>(text.size());
        out_text += text;
        r.aux = count_++;
        slots_[i] = made_count;
        return;
      }
      const tb_record& e = made[at];
      if (e.kind == r.kind && e.raw == r.raw && e.spacing == r.spacing && e.span == r.span &&
          std::string_view(out_text).substr(e.text_off, e.text_len) == text) {
        r.text_off = e.text_off;
        r.text_len = e.text_len;
        r.aux = e.aux;
        return;
      }
    }
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;

  static uint64_t load(const char* p, size_t bytes) {
    uint64_t w = 0;
    std::memcpy(&w, p, bytes);
    return w;
  }

  static size_t hash(const tb_record& r, std::string_view text) {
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
    h ^= (uint64_t{r.span} << 24) ^ (uint64_t{r.kind} << 3) ^ (uint64_t{r.raw} << 1) ^ r.spacing;
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 32));
  }

  void grow(const tb_record* made, const std::string& out_text) {
    std::vector<uint32_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), kEmpty);
    const size_t mask = slots_.size() - 1;
    for (uint32_t at : old) {
      if (at == kEmpty) continue;
      const tb_record& e = made[at];
      size_t i = hash(e, std::string_view(out_text).substr(e.text_off, e.text_len)) & mask;
      while (slots_[i] != kEmpty) i = (i + 1) & mask;
      slots_[i] = at;
    }
  }

  std::vector<uint32_t> slots_;
  uint32_t count_ = 0;
};

// Numbers the new groups of the output by content, so that a group equal to
// an earlier one (same delimiter and spans, and children equal one by one: the
// same token shapes, the same reused input, equal groups) goes out as one
// REPEAT of the earlier group, which the host hands back again instead of
// building it anew. Groups are numbered bottom-up (hash-consing): a group's
// key holds its children's numbers, so comparing two groups is one look at
// their direct children. Children of the open groups are collected on one
// stack of atoms.
class GroupTable {
 public:
  // Atoms: what a child of a group is, in 64 bits.
  static uint64_t token_atom(uint32_t shape) { return (uint64_t{1} << 32) | shape; }
  static uint64_t reuse_atom(uint32_t origin) { return (uint64_t{2} << 32) | origin; }
  static uint64_t group_atom(uint32_t id) { return (uint64_t{3} << 32) | id; }

  // The children of the open groups, innermost last. Each comes from a
  // record or token read (a closed group's children give way to it), so
  // there are never more than those: a buffer of that size, no growth.
  class Atoms {
   public:
    explicit Atoms(size_t capacity) : data_(new uint64_t[capacity]) {}
    void push(uint64_t a) { data_[size_++] = a; }
    void truncate(size_t n) { size_ = n; }
    size_t size() const { return size_; }
    const uint64_t* data() const { return data_.get(); }

   private:
    std::unique_ptr<uint64_t[]> data_;
    size_t size_ = 0;
  };

  // `capacity`: the number of tokens or records whose children it numbers.
  // Each of them is a child of one group at most, and every group is one at
  // least, so neither the groups nor their children kept outgrow it.
  explicit GroupTable(size_t capacity)
      : atoms(capacity), entries_(new Entry[capacity]), pool_(new uint64_t[capacity]) {}

  Atoms atoms;

  struct Found {
    uint32_t id;
    bool earlier;        // an equal group came before
    uint32_t first_open;  // output index of the first equal group's OPEN
  };

  // The number under which the host keeps group `id` for its repeats: given
  // at the first repeat, dense from 0; `fresh` tells whether it was new.
  uint32_t slot(uint32_t id, bool& fresh) {
    Entry& en = entries_[id];
    fresh = en.slot == kEmpty;
    if (fresh) en.slot = slots_given_++;
    return en.slot;
  }

  // The number of the group whose children are atoms[start..], which then
  // leave the stack; `first_open` is its OPEN record, kept if it is new.
  Found close(uint64_t head_a, uint64_t head_b, size_t start, uint32_t first_open) {
    const uint64_t* kids = atoms.data() + start;
    const size_t n = atoms.size() - start;
    if (2 * (entry_count_ + 1) > slots_.size()) grow();
    const size_t h = hash(head_a, head_b, kids, n);
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const uint32_t e = slots_[i];
      if (e == kEmpty) {
        const uint32_t id = entry_count_++;
        entries_[id] = Entry{head_a, head_b, pool_size_, static_cast<uint32_t>(n), first_open, kEmpty, h};
        std::copy(kids, kids + n, pool_.get() + pool_size_);
        pool_size_ += static_cast<uint32_t>(n);
        slots_[i] = id;
        atoms.truncate(start);
        return Found{id, false, first_open};
      }
      const Entry& en = entries_[e];
      if (en.hash == h && en.head_a == head_a && en.head_b == head_b && en.len == n &&
          std::equal(kids, kids + n, pool_.get() + en.start)) {
        atoms.truncate(start);
        return Found{e, true, en.first_open};
      }
    }
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  struct Entry {
    uint64_t head_a, head_b;
    uint32_t start, len;  // children in pool_
    uint32_t first_open;
    uint32_t slot;  // kEmpty until the group is first repeated
    size_t hash;
  };

  static size_t hash(uint64_t a, uint64_t b, const uint64_t* kids, size_t n) {
    uint64_t h = a * 0x9E3779B97F4A7C15ull ^ b;
    for (size_t k = 0; k < n; ++k) h = (h ^ kids[k]) * 0x100000001B3ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }

  void grow() {
    slots_.assign(slots_.empty() ? 64 : 2 * slots_.size(), kEmpty);
    const size_t mask = slots_.size() - 1;
    for (uint32_t e = 0; e < entry_count_; ++e) {
      size_t i = entries_[e].hash & mask;
      while (slots_[i] != kEmpty) i = (i + 1) & mask;
      slots_[i] = e;
    }
  }

  std::unique_ptr<Entry[]> entries_;
  uint32_t entry_count_ = 0;
  std::unique_ptr<uint64_t[]> pool_;
  uint32_t pool_size_ = 0;
  std::vector<uint32_t> slots_;
  uint32_t slots_given_ = 0;
};

// Runs of a group's contents that come again: the longest stretches of new
// tokens and repeated groups between the group's other children (reused
// input, groups made once) are numbered by content like groups are, and
// every stretch equal to an earlier one becomes one TB_RUN_REPEAT. The
// template parts of each rewritten method (`::core::pin::Pin<Box<dyn …`, its
// bounds, the lint attribute) are such stretches: the host builds each once
// as a stream and splices copies of it, so the compiler does not take the
// same tokens back one by one for every method. A group that is repeated
// later belongs to a stretch, its first copy too (then with its contents, in
// which runs are found in turn), so a stretch reads the same in every method.
class RunMarker {
 public:
  // Shorter stretches cost the host more bridge calls than they save.
  static constexpr uint32_t kMinRun = 4;

  // `count`: the number of records it will mark.
  RunMarker(const tb_stream& item, size_t count) : item_(item), table_(count) {}

  // Writes `records` to `out` with the runs marked.
  void mark(std::span<const tb_record> records, std::vector<tb_record>& out) {
    find(records);
    if (slots_ == 0) {
      out.assign(records.begin(), records.end());
      return;
    }
    rewrite(records, out);
  }

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  static constexpr uint64_t kRunHead = 0xFFFFFFFFFFFFFFFFull;

  struct Occurrence {
    uint32_t begin, end;  // its records [begin, end)
    uint32_t slot;        // kNone: comes only once
    bool first;
  };

  // The single-record parts of a run: repeats of groups, and new tokens at
  // the call site or mixed site. New tokens spanned at some input token (a
  // method's own lifetimes, its `fn`) differ from method to method and end a
  // run.
  static bool is_element(const tb_record& r) {
    if (r.kind == TB_REPEAT) return true;
    if (r.kind != TB_IDENT && r.kind != TB_PUNCT && r.kind != TB_LITERAL) return false;
    return r.span == TB_SPAN_CALL_SITE || r.span == TB_SPAN_MIXED_SITE;
  }

  // The first copy of a group that is repeated later (its OPEN is marked
  // with its keep slot): the same part of a run as its repeats.
  static bool is_kept_open(const tb_record& r) { return r.kind == TB_OPEN && r.raw == 1; }

  // A punctuation the compiler may join to the token after it: a stream
  // boundary there could join differently from tokens pushed one by one.
  bool joint(const tb_record& r) const {
    if (r.kind == TB_PUNCT) return r.spacing == TB_JOINT;
    if (r.kind != TB_REUSE || r.aux >= item_.count) return false;
    const tb_record& in = item_.records[r.aux];
    return in.kind == TB_PUNCT && in.spacing == TB_JOINT;
  }

  // One pass with a stack of the enclosing groups' open stretches: a kept
  // group continues the stretch around it, any other group ends it.
  void find(std::span<const tb_record> records) {
    const auto n = static_cast<uint32_t>(records.size());
    std::vector<uint32_t> outer;  // the enclosing groups' stretch starts
    uint32_t begin = kNone;
    for (uint32_t k = 0; k < n; ++k) {
      const tb_record& r = records[k];
      if (is_element(r)) {
        if (begin == kNone) begin = k;
        continue;
      }
      if (r.kind == TB_OPEN) {
        if (is_kept_open(r)) {
          if (begin == kNone) begin = k;
        } else if (begin != kNone) {
          stretch(records, begin, k);
          begin = kNone;
        }
        outer.push_back(begin);
        begin = kNone;
        continue;
      }
      if (begin != kNone) stretch(records, begin, k);
      begin = kNone;
      if (r.kind == TB_CLOSE && !outer.empty()) {
        begin = outer.back();
        outer.pop_back();
      }
    }
    if (begin != kNone) stretch(records, begin, n);
    // Inner stretches end before the stretch around their group: in order of
    // their starts for the rewrite.
    std::sort(occurrences_.begin(), occurrences_.end(),
              [](const Occurrence& a, const Occurrence& b) { return a.begin < b.begin; });
  }

  // Records [begin, end) of one group, between two of its other children.
  void stretch(std::span<const tb_record> records, uint32_t begin, uint32_t end) {
    // Each part is one record at least: too few records, too few parts.
    if (end - begin < kMinRun) return;
    while (begin < end && begin > 0 && joint(records[begin - 1])) {
      begin = records[begin].kind == TB_OPEN ? records[begin].match + 1 : begin + 1;
    }
    while (end > begin && joint(records[end - 1])) --end;
    size_t atoms = 0;
    for (uint32_t k = begin; k < end; ++k) {
      const tb_record& r = records[k];
      if (r.kind == TB_OPEN) {
        table_.atoms.push(GroupTable::group_atom(r.text_off));
        k = r.match;
      } else {
        table_.atoms.push(r.kind == TB_REPEAT ? GroupTable::group_atom(r.text_off)
                                                   : GroupTable::token_atom(r.aux));
      }
      ++atoms;
    }
    if (atoms < kMinRun) {
      table_.atoms.truncate(0);
      return;
    }
    const auto index = static_cast<uint32_t>(occurrences_.size());
    const GroupTable::Found found = table_.close(kRunHead, kRunHead, 0, index);
    if (!found.earlier) {
      occurrences_.push_back(Occurrence{begin, end, kNone, true});
      return;
    }
    bool fresh = false;
    const uint32_t slot = table_.slot(found.id, fresh);
    if (fresh) {
      occurrences_[found.first_open].slot = slot;
      ++slots_;
    }
    occurrences_.push_back(Occurrence{begin, end, slot, false});
  }

  // Copies the records with RUN … RUN_END around first occurrences, one
  // RUN_REPEAT for each later one, and the links between records renumbered.
  // Records move as blocks between these edits; a link never points into a
  // later occurrence (that holds only single-record parts), so its new index
  // is its old one plus the growth of the output before it.
  void rewrite(std::span<const tb_record> records, std::vector<tb_record>& next) {
    struct Shift {
      uint32_t from;  // old records from here on …
      int64_t by;     // … move by this much
    };
    struct OpenRun {
      uint32_t end;     // old index past its last record
      uint32_t record;  // its RUN record in the new output
    };
    std::vector<Shift> shifts;
    std::vector<OpenRun> open;
    next.clear();
    next.reserve(records.size() + 2 * slots_);
    std::vector<uint32_t> run_record(slots_, kNone);
    uint32_t k = 0;
    auto copy_to = [&](uint32_t to) {
      next.insert(next.end(), records.begin() + k, records.begin() + to);
      k = to;
    };
    auto close_runs_until = [&](uint32_t at) {
      while (!open.empty() && open.back().end <= at) {
        copy_to(open.back().end);
        tb_record end{};
        end.kind = TB_RUN_END;
        end.match = open.back().record;
        next[open.back().record].match = static_cast<uint32_t>(next.size());
        next.push_back(end);
        open.pop_back();
        shifts.push_back(Shift{k, static_cast<int64_t>(next.size()) - k});
      }
    };
    for (const Occurrence& oc : occurrences_) {
      if (oc.slot == kNone) continue;
      close_runs_until(oc.begin);
      copy_to(oc.begin);
      tb_record r{};
      r.text_off = oc.slot;
      if (oc.first) {
        run_record[oc.slot] = static_cast<uint32_t>(next.size());
        r.kind = TB_RUN;
        open.push_back(OpenRun{oc.end, static_cast<uint32_t>(next.size())});
        next.push_back(r);
      } else {
        r.kind = TB_RUN_REPEAT;
        r.aux = run_record[oc.slot];
        next.push_back(r);
        k = oc.end;
      }
      shifts.push_back(Shift{k, static_cast<int64_t>(next.size()) - k});
    }
    close_runs_until(static_cast<uint32_t>(records.size()));
    copy_to(static_cast<uint32_t>(records.size()));
    auto moved = [&](uint32_t old) {
      // The last shift that starts at or before `old`.
      auto it = std::upper_bound(shifts.begin(), shifts.end(), old,
                                 [](uint32_t v, const Shift& sh) { return v < sh.from; });
      return it == shifts.begin() ? old : static_cast<uint32_t>(old + (it - 1)->by);
    };
    for (tb_record& r : next) {
      if (r.kind == TB_OPEN || r.kind == TB_CLOSE) {
        r.match = moved(r.match);
      } else if (r.kind == TB_REPEAT) {
        r.aux = moved(r.aux);
      }
    }
  }

  const tb_stream& item_;
  GroupTable table_;
  std::vector<Occurrence> occurrences_;
  uint32_t slots_ = 0;
};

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

}  // namespace

Result<TokenRange> load_stream(Tree& tree, const tb_stream& s, bool keep_origin) {
  if (s.count > 0 && s.records == nullptr) return malformed("records missing", 0);
  if (s.text_len > 0 && s.text == nullptr) return malformed("text missing", 0);
  if (s.span_count >= SpanId::kDerivedBit) return malformed("span table too large", 0);
  size_t base = tree.tokens.size();
  size_t text_base = tree.text.size();
  if (s.count > kMaxCount || base + s.count > kMaxCount ||
      text_base + s.text_len > kMaxCount) {
    return malformed("stream too large", 0);
  }
  tree.text.append(s.text ? s.text : "", s.text_len);
  tree.tokens.reserve(base + s.count);
  std::vector<uint32_t> open;  // records of the groups not yet closed
  tree.work += s.count;
  for (uint32_t i = 0; i < s.count; ++i) {
    const tb_record& r = s.records[i];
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
          if (r.match <= i || r.match >= s.count) return malformed("group end out of range", i);
          t.kind = TokKind::Open;
          open.push_back(i);
        } else {
          if (open.empty() || open.back() != r.match) return malformed("unbalanced group", i);
          const tb_record& o = s.records[r.match];
          if (o.match != i || o.delim != r.delim) return malformed("mismatched group", i);
          open.pop_back();
          t.kind = TokKind::Close;
        }
        t.match = static_cast<uint32_t>(base + r.match);
        break;
      }
      default:
        return malformed("bad token kind", i);
    }
    tree.tokens.push_back(t);
  }
  if (!open.empty()) return malformed("unclosed group", open.back());
  return TokenRange{static_cast<uint32_t>(base), static_cast<uint32_t>(base + s.count)};
}

Status encode_output(const Tree& tree, const std::vector<uint32_t>& printed,
                     const tb_stream& item, EncodedOutput& out) {
  out.records.clear();
  out.text.clear();
  out.derivations.clear();
  const size_t derived_count = tree.derivations.size();
  if (printed.size() > kMaxCount || derived_count > SpanId::kMaxDerived) {
    return bad_output("too many tokens");
  }
  for (size_t d = 0; d < derived_count; ++d) {
    const SpanDerivation& sd = tree.derivations[d];
    // An entry may only build on the entries before it: the host resolves them in order.
    if (!valid_span(sd.location, item.span_count, d) || !valid_span(sd.resolution, item.span_count, d)) {
      return bad_output("invalid span derivation");
    }
    out.derivations.push_back(tb_derivation{sd.location.raw, sd.resolution.raw});
  }

  // Every printed token gives at most one record here (a group's records
  // only ever collapse into one), so the records are written into a buffer
  // of that size, copied out when the runs are marked: no capacity check
  // per record.
  std::unique_ptr<tb_record[]> records(new tb_record[printed.size()]);
  tb_record* const rec = records.get();
  uint32_t n = 0;  // records written
  // Input spans and call-site spans are the common cases: checked inline,
  // the rest out of line.
  const uint32_t input_spans = std::min<uint32_t>(item.span_count, SpanId::kDerivedBit);
  std::vector<OpenGroup> stack;
  ShapeTable shapes;
  GroupTable groups(printed.size());
  // The records made for new tokens (kept apart: output records of a group
  // that collapses are dropped), and for each token index the one made for it.
  std::unique_ptr<tb_record[]> made(new tb_record[printed.size()]);
  uint32_t made_count = 0;
  std::unique_ptr<uint32_t[]> made_for;  // from the first new token on
  uint32_t made_for_size = 0;
  std::string value;
  const uint64_t text_base = input_text_base(tree, printed, item);
  // A REUSE of input token (or whole group) `origin` is its one field.
  tb_record reuse{};
  reuse.kind = TB_REUSE;

  const auto token_count = static_cast<uint32_t>(tree.tokens.size());
  tree.work += printed.size();
  for (uint32_t i : printed) {
    if (i >= token_count) return bad_output("token index out of range");
    // A token printed again (syntax cloned for every method shares its
    // tokens) gets the record it got the first time, when it was checked.
    if (i < made_for_size && made_for[i] != kNoOrigin) {
      const tb_record& r = made[made_for[i]];
      rec[n++] = r;
      if (!stack.empty()) {
        stack.back().pristine = false;
        groups.atoms.push(GroupTable::token_atom(r.aux));
      }
      continue;
    }
    const Token& t = tree.tok(i);
    if (t.span.raw >= input_spans && !t.span.is_call_site() && !valid_span(t.span, item.span_count, derived_count)) return bad_output("invalid span handle");
    const bool pristine = t.origin < item.count && is_pristine(tree, t, item, text_base);

    if (t.kind == TokKind::Open) {
      if (t.delim_span.raw >= input_spans && !valid_span(t.delim_span, item.span_count, derived_count)) return bad_output("invalid span handle");
      OpenGroup g;
      g.record = n;
      g.delim = t.delim;
      g.origin = pristine ? t.origin : kNoOrigin;
      g.next_origin = pristine ? t.origin + 1 : kNoOrigin;
      g.pristine = pristine;
      g.in_place = !stack.empty() && stack.back().pristine && pristine &&
                   t.origin == stack.back().next_origin;
      if (!g.in_place && !stack.empty()) stack.back().pristine = false;
      g.atoms_start = groups.atoms.size();
      tb_record r{};
      r.kind = TB_OPEN;
      r.delim = static_cast<uint8_t>(t.delim);
      r.span = t.span.raw;
      r.aux = t.delim_span.raw;
      rec[n++] = r;
      stack.push_back(g);
      continue;
    }

    if (t.kind == TokKind::Close) {
      if (stack.empty()) return bad_output("closing delimiter without an opening one");
      const OpenGroup g = stack.back();
      stack.pop_back();
      if (g.delim != t.delim) return bad_output("mismatched delimiters");
      if (t.delim_span.raw >= input_spans && !valid_span(t.delim_span, item.span_count, derived_count)) return bad_output("invalid span handle");
      const bool whole = g.pristine && pristine && t.origin == g.next_origin &&
                         item.records[g.origin].match == t.origin;
      if (whole) {
        // The group came out exactly as it came in: one REUSE replaces its
        // OPEN and everything emitted for its contents.
        n = g.record;
        groups.atoms.truncate(g.atoms_start);
        reuse.aux = g.origin;
        rec[n++] = reuse;
        if (!stack.empty()) groups.atoms.push(GroupTable::reuse_atom(g.origin));
        if (!stack.empty() && g.in_place) {
          stack.back().next_origin = t.origin + 1;
        } else if (!stack.empty()) {
          stack.back().pristine = false;
        }
        continue;
      }
      if (!stack.empty()) stack.back().pristine = false;
      const tb_record& open = rec[g.record];
      const GroupTable::Found found = groups.close(
          (uint64_t{open.delim} << 32) | open.span, (uint64_t{open.aux} << 32) | t.delim_span.raw,
          g.atoms_start, g.record);
      if (!stack.empty()) groups.atoms.push(GroupTable::group_atom(found.id));
      if (found.earlier) {
        // Equal to a group sent before: its records give way to one REPEAT,
        // and the first one is marked for the host to keep.
        n = g.record;
        bool fresh = false;
        const uint32_t slot = groups.slot(found.id, fresh);
        if (fresh) {
          rec[found.first_open].raw = 1;
          rec[found.first_open].text_off = slot;
        }
        tb_record r{};
        r.kind = TB_REPEAT;
        r.aux = found.first_open;
        r.text_off = slot;
        rec[n++] = r;
        continue;
      }
      tb_record r{};
      r.kind = TB_CLOSE;
      r.delim = static_cast<uint8_t>(g.delim);
      r.span = t.span.raw;
      r.aux = t.delim_span.raw;
      r.match = g.record;
      rec[g.record].match = n;
      rec[n++] = r;
      continue;
    }

    if (pristine) {
      reuse.aux = t.origin;
      rec[n++] = reuse;
      if (!stack.empty()) {
        groups.atoms.push(GroupTable::reuse_atom(t.origin));
        // A lone input token inside the innermost open group.
        OpenGroup& g = stack.back();
        if (g.pristine && t.origin == g.next_origin) {
          g.next_origin = t.origin + 1;
        } else {
          g.pristine = false;
        }
      }
      continue;
    }
    if (!stack.empty()) stack.back().pristine = false;
    std::string_view text = tree.text_of(i);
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
      case TokKind::Literal: {
        if (text.empty()) return bad_output("empty literal");
        if (simple_string_value(text, value)) {
          r.raw = TB_LITERAL_STRING_VALUE;
          text = value;
        } else {
          r.raw = TB_LITERAL_SOURCE;
        }
        break;
      }
      default:
        break;
    }
    shapes.assign(r, text, made.get(), made_count, out.text);
    if (out.text.size() > kMaxCount) return bad_output("output text too large");
    if (made_for_size == 0) {
      // Every byte 0xFF: every entry kNoOrigin.
      static_assert(kNoOrigin == 0xFFFFFFFFu);
      made_for.reset(new uint32_t[token_count]);
      std::memset(made_for.get(), 0xFF, size_t{token_count} * sizeof(uint32_t));
      made_for_size = token_count;
    }
    made_for[i] = made_count;
    made[made_count++] = r;
    rec[n++] = r;
    if (!stack.empty()) groups.atoms.push(GroupTable::token_atom(r.aux));
  }
  if (!stack.empty()) return bad_output("unclosed group");
  tree.work += n;
  RunMarker(item, n).mark(std::span<const tb_record>(rec, n), out.records);
  return {};
}

}  // namespace tamblet
