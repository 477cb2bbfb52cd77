// The runs of the output that come again (see RunMarker).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "bridge/group_table.h"
#include "syntax/vec.h"
#include "tamblet_abi.h"

namespace tamblet {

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
  // The records to mark (a pointer and a count: <span> costs more to
  // compile than this whole file).
  struct Records {
    const tb_record* first;
    size_t count;
    size_t size() const { return count; }
    const tb_record* begin() const { return first; }
    const tb_record* end() const { return first + count; }
    const tb_record& operator[](size_t k) const { return first[k]; }
  };

  // Shorter stretches cost the host more bridge calls than they save.
  static constexpr uint32_t kMinRun = 4;

  // `count`: the number of records it will mark.
  RunMarker(const tb_stream& item, size_t count) : item_(item), table_(count) {}

  // Writes `records` to `out` with the runs marked.
  void mark(const tb_record* first, size_t count, Vec<tb_record>& out) {
    const Records records{first, count};
    find(records);
    if (slots_ == 0) {
      out.assign(records.begin(), records.end());
      return;
    }
    rewrite(records, out);
  }

 private:
  static constexpr uint64_t kRunHead = 0xFFFFFFFFFFFFFFFFull;

  struct Occurrence {
    uint32_t begin, end;  // its records [begin, end)
    uint32_t slot;        // kNoIndex: comes only once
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
  void find(Records records);

  // Records [begin, end) of one group, between two of its other children.
  void stretch(Records records, uint32_t begin, uint32_t end);

  // Copies the records with RUN … RUN_END around first occurrences, one
  // RUN_REPEAT for each later one, and the links between records renumbered.
  // Records move as blocks between these edits; a link never points into a
  // later occurrence (that holds only single-record parts), so its new index
  // is its old one plus the growth of the output before it.
  void rewrite(Records records, Vec<tb_record>& next);

  const tb_stream& item_;
  GroupTable table_;
  Vec<Occurrence> occurrences_;
  uint32_t slots_ = 0;
};

}  // namespace tamblet
