/*
 * Runs OutputReader over hand-built records and checks both outcomes: a well-formed output reaches
 * the visitor as the right calls in the right order, and a malformed one is refused with a given
 * problem at a given record. The small builders fill records, read joins them with the fixed Input
 * and runs the reader, and Events turns the visitor calls into one string that a test can compare.
 * Record fields hold plain numbers that point at earlier shapes, records, slots or input
 * positions, so a record added to a case may shift the numbers after it.
 */
#include "bridge/output_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace tamblet {
namespace {

// What the reader tells its visitor, one word per call.
class Events final : public OutputVisitor {
 public:
  std::string log;
  // The text is a slice of the output's shared buffer, so it is copied by length, not read up to a
  // terminator. Only the text and `first` reach the log; a wrong span or spacing passed to the
  // visitor would not show here.
  const char* token(const tb_record&, Str text, bool first) override {
    log += (first ? "new " : "copy ") + std::string(text.data(), text.size()) + " ";
    return nullptr;
  }
  const char* open(uint32_t index, const tb_record&) override { return add("open", index); }
  const char* close(uint32_t open_index) override { return add("close", open_index); }
  const char* repeat(uint32_t open_index) override { return add("repeat", open_index); }
  const char* reuse(uint32_t origin) override { return add("reuse", origin); }
  const char* run_begin(uint32_t slot) override { return add("run", slot); }
  const char* run_end(uint32_t slot) override { return add("end", slot); }
  const char* run_repeat(uint32_t slot) override { return add("again", slot); }

 private:
  // Returning nullptr lets the reader go on to the next record. Every word ends in a space, the
  // last one too, so an expected log must end in one.
  const char* add(const char* what, uint32_t n) {
    log += std::string(what) + " " + std::to_string(n) + " ";
    return nullptr;
  }
};

// The meaning of `aux` depends on the kind: the shape number of a token, the item position of a
// reuse, the record index of the opening delimiter for a repeat. Fields not set here are zero.
tb_record rec(uint8_t kind, uint32_t aux = 0, uint32_t span = TB_SPAN_CALL_SITE) {
  tb_record r{};
  r.kind = kind;
  r.aux = aux;
  r.span = span;
  return r;
}

// A new token of shape `shape` whose text is text[off, off + len), without
// a twin.
tb_record tok(uint8_t kind, uint32_t shape, uint32_t off, uint32_t len, uint32_t span = TB_SPAN_CALL_SITE,
              uint8_t spacing = TB_ALONE) {
  tb_record r = rec(kind, shape, span);
  r.text_off = off;
  r.text_len = len;
  r.spacing = spacing;
  // This must be set, because the zero left by rec would name shape 0 as the twin.
  r.match = kNoIndex;
  return r;
}

// `twin` is the number of an earlier shape, not a record index. The twin must agree in kind, text
// slice and spacing; the span may differ.
tb_record twin_of(tb_record r, uint32_t twin) {
  r.match = twin;
  return r;
}

// Group and run records carry no text, so `text_off` holds their slot number. `raw` set to 1 on an
// opening delimiter keeps the group for a later TB_REPEAT; without it the repeat is refused.
tb_record with_slot(tb_record r, uint32_t slot, uint8_t raw = 0) {
  r.text_off = slot;
  r.raw = raw;
  return r;
}

// The input: no arguments; the item `a ( , )` with a joint `,` and the
// builder's records (positions 0..3, span handles 3g and 3g + 1, 3g + 2).
struct Input {
  Input() {
    records[0] = rec(TB_IDENT, 0, 0);
    // The group at position 1 owns handles 3, 4 and 5: the opening record holds 3 and 4, the
    // closing one 3 and 5. The two records name each other through `match`, 3 and 1.
    records[1] = rec(TB_OPEN, 4, 3);
    records[1].match = 3;
    records[2] = rec(TB_PUNCT, 0, 6);
    records[2].spacing = TB_JOINT;
    records[3] = rec(TB_CLOSE, 5, 3);
    records[3].match = 1;
  }
  tb_record records[4];
  tb_stream args{nullptr, 0, nullptr, 0, 12};
  tb_stream item{records, 4, nullptr, 0, 12};
};

struct Read {
  bool ok;
  std::string events;
  OutputProblem problem;
};

Read read(Vec<tb_record> records, const char* text = "xy;", Vec<tb_derivation> derivations = {}) {
  Input in;
  // The cast only satisfies the field's type. The tests pass string literals, which must not be
  // written to, and the length comes from strlen, so a text cannot contain a NUL byte.
  tb_output out{records.data(), static_cast<uint32_t>(records.size()), const_cast<char*>(text),
                static_cast<uint32_t>(__builtin_strlen(text)), derivations.data(),
                static_cast<uint32_t>(derivations.size()), nullptr};
  Events events;
  Read r;
  r.ok = OutputReader(out, in.args, in.item).read(events, r.problem);
  r.events = events.log;
  return r;
}

// Shape 0 is `x` and shape 1 is `;`. The group opens at record 2, so its close and its repeat both
// report 2. A shape is "new" at its first use and "copy" afterwards, even inside a group or a run.
// The last record is "new x" although its text was seen before: it is shape 2, a twin of shape 0
// with another span. Group and run both use slot 0 here without a clash.
TEST(OutputReader, TellsEveryPartOfAWellFormedOutputInOrder) {
  const tb_record x = tok(TB_IDENT, 0, 0, 1);
  const tb_record semi = tok(TB_PUNCT, 1, 2, 1);
  tb_record open = with_slot(rec(TB_OPEN), 0, 1);
  open.delim = TB_BRACE;
  tb_record close = rec(TB_CLOSE);
  close.delim = TB_BRACE;
  const Read r = read({x, rec(TB_REUSE, 1), open, x, close, with_slot(rec(TB_REPEAT, 2), 0),
                       with_slot(rec(TB_RUN), 0), semi, x, semi, x, rec(TB_RUN_END), with_slot(rec(TB_RUN_REPEAT), 0),
                       twin_of(tok(TB_IDENT, 2, 0, 1, 0), 0)});
  ASSERT_TRUE(r.ok) << r.problem.what << " at " << r.problem.record;
  EXPECT_EQ(r.events,
            "new x reuse 1 open 2 copy x close 2 repeat 2 run 0 new ; copy x copy ; copy x end 0 again 0 new x ");
}

TEST(OutputReader, RefusesWhatTheHostCannotRebuild) {
  const tb_record x = tok(TB_IDENT, 0, 0, 1);
  const tb_record y = tok(TB_IDENT, 0, 1, 1);
  const tb_record joint = tok(TB_PUNCT, 1, 2, 1, TB_SPAN_CALL_SITE, TB_JOINT);
  const tb_record kept = with_slot(rec(TB_OPEN), 0, 1);
  struct Case {
    const char* name;
    Vec<tb_record> records;
    Vec<tb_derivation> derivations;
    const char* problem;
    // The index of the record where reading stops, or kNoIndex when the problem belongs to no
    // single record, as with a group still open at the end.
    uint32_t at;
  };
  // Each case breaks one rule. The item has four positions, so handles run up to 11 and 12 is past
  // the input; 9 is 3 * 3, the position of the `)`, and 1 would be a delimiter of position 0,
  // which is an identifier. Slots are bounded by the number of records: slot 2 fails with two
  // records. Groups and runs must nest, so neither may end the other.
  const Case cases[] = {
      {"a shape number ahead of the shapes so far", {tok(TB_IDENT, 1, 0, 1)}, {}, "token shape out of order", 0},
      {"one shape for two texts", {x, y}, {}, "one token shape for two different tokens", 1},
      {"one shape for two spans", {x, tok(TB_IDENT, 0, 0, 1, 0)}, {}, "one token shape for two different tokens", 1},
      {"text past the end", {tok(TB_IDENT, 0, 2, 5)}, {}, "token text out of range", 0},
      {"a twin that is no earlier shape", {twin_of(x, 0)}, {}, "token twin out of order", 0},
      {"a twin with another text slice", {x, twin_of(tok(TB_IDENT, 1, 1, 1, 0), 0)}, {},
       "a token's twin differs from it", 1},
      {"a twin of another kind", {x, twin_of(tok(TB_LITERAL, 1, 0, 1, 0), 0)}, {}, "a token's twin differs from it",
       1},
      {"a twin of another spacing",
       {tok(TB_PUNCT, 0, 2, 1, TB_SPAN_CALL_SITE, TB_JOINT), twin_of(tok(TB_PUNCT, 1, 2, 1, 0), 0)}, {},
       "a token's twin differs from it", 1},
      {"the span of a closing delimiter's position", {tok(TB_IDENT, 0, 0, 1, 9)}, {}, "bad span handle", 0},
      {"a delimiter span of a token that is no group", {tok(TB_IDENT, 0, 0, 1, 1)}, {}, "bad span handle", 0},
      {"a span past the input", {tok(TB_IDENT, 0, 0, 1, 12)}, {}, "bad span handle", 0},
      {"a derived span that is not in the table", {tok(TB_IDENT, 0, 0, 1, TB_SPAN_DERIVED_BIT)}, {},
       "bad span handle", 0},
      {"a derivation built on a later one", {x}, {{TB_SPAN_DERIVED_BIT | 1, 0}, {0, 0}},
       "a span derivation refers to a span it cannot know", kNoIndex},
      {"a reuse of a closing delimiter", {rec(TB_REUSE, 3)}, {}, "reuse of a token that does not exist", 0},
      {"a reuse past the item", {rec(TB_REUSE, 4)}, {}, "reuse of a token that does not exist", 0},
      {"a repeat inside the group it repeats", {kept, with_slot(rec(TB_REPEAT, 0), 0), rec(TB_CLOSE)}, {},
       "repeat of a group before it is complete", 1},
      {"a repeat of a group that was not kept", {rec(TB_OPEN), rec(TB_CLOSE), with_slot(rec(TB_REPEAT, 0), 0)}, {},
       "repeat of a group before it is complete", 2},
      {"a keep slot past the records", {with_slot(rec(TB_OPEN), 2, 1), rec(TB_CLOSE)}, {}, "keep slot out of range", 0},
      {"a bad delimiter", {[] { tb_record r = rec(TB_OPEN); r.delim = 4; return r; }(), rec(TB_CLOSE)}, {},
       "bad delimiter", 0},
      {"a close without an open", {rec(TB_CLOSE)}, {}, "closing delimiter without an opening one", 0},
      {"a group that a run's end closes", {with_slot(rec(TB_RUN), 0), rec(TB_OPEN), rec(TB_RUN_END)}, {},
       "end of a run that was not begun", 2},
      {"a run that a group's close ends", {rec(TB_OPEN), with_slot(rec(TB_RUN), 0), rec(TB_CLOSE)}, {},
       "closing delimiter without an opening one", 2},
      {"an unclosed group", {rec(TB_OPEN)}, {}, "unclosed group in the output", kNoIndex},
      {"a run right after a joint punctuation", {x, joint, with_slot(rec(TB_RUN), 0), x, rec(TB_RUN_END)}, {},
       "run right after a joint punctuation", 2},
      {"a run after a reused joint punctuation", {rec(TB_REUSE, 2), with_slot(rec(TB_RUN), 0), x, rec(TB_RUN_END)},
       {}, "run right after a joint punctuation", 1},
      {"a run ending in a joint punctuation", {with_slot(rec(TB_RUN), 0), x, joint, rec(TB_RUN_END)}, {},
       "run ending in a joint punctuation", 3},
      {"a run repeated after a joint punctuation",
       {with_slot(rec(TB_RUN), 0), x, rec(TB_RUN_END), joint, with_slot(rec(TB_RUN_REPEAT), 0)}, {},
       "run right after a joint punctuation", 4},
      {"a run repeated inside itself", {with_slot(rec(TB_RUN), 0), with_slot(rec(TB_RUN_REPEAT), 0), rec(TB_RUN_END)},
       {}, "repeat of a run before it is complete", 1},
      {"a run slot past the records", {with_slot(rec(TB_RUN), 3), rec(TB_RUN_END)}, {}, "run slot out of range", 0},
      {"an unknown kind", {rec(10)}, {}, "bad token kind", 0},
  };
  for (const Case& c : cases) {
    const Read r = read(c.records, "xy,", c.derivations);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_STREQ(r.problem.what, c.problem) << c.name;
    EXPECT_EQ(r.problem.record, c.at) << c.name;
  }
}

// The count says one record but the pointer is null. The empty log shows that the visitor was not
// called before the refusal.
TEST(OutputReader, AMissingBufferIsRefusedBeforeAnyRecord) {
  Input in;
  tb_output out{nullptr, 1, nullptr, 0, nullptr, 0, nullptr};
  Events events;
  OutputProblem problem;
  EXPECT_FALSE(OutputReader(out, in.args, in.item).read(events, problem));
  EXPECT_STREQ(problem.what, "output buffer missing");
  EXPECT_EQ(events.log, "");
}

}  // namespace
}  // namespace tamblet
