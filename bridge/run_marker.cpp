#include "bridge/run_marker.h"

#include "syntax/stable_sort.h"

namespace tamblet {

// One pass with a stack of the enclosing groups' open stretches: a kept
// group continues the stretch around it, any other group ends it.
void RunMarker::find(Records records) {
  const auto n = static_cast<uint32_t>(records.size());
  Vec<uint32_t> outer;  // the enclosing groups' stretch starts
  uint32_t begin = kNoIndex;
  for (uint32_t k = 0; k < n; ++k) {
    const tb_record& r = records[k];
    if (is_element(r)) {
      if (begin == kNoIndex) begin = k;
      continue;
    }
    if (r.kind == TB_OPEN) {
      if (is_kept_open(r)) {
        if (begin == kNoIndex) begin = k;
      } else if (begin != kNoIndex) {
        stretch(records, begin, k);
        begin = kNoIndex;
      }
      outer.push_back(begin);
      begin = kNoIndex;
      continue;
    }
    if (begin != kNoIndex) stretch(records, begin, k);
    begin = kNoIndex;
    if (r.kind == TB_CLOSE && !outer.empty()) {
      begin = outer.back();
      outer.pop_back();
    }
  }
  if (begin != kNoIndex) stretch(records, begin, n);
  // Inner stretches end before the stretch around their group: in order of
  // their starts for the rewrite.
  stable_sort(occurrences_.data(), occurrences_.size(),
              [](const Occurrence& a, const Occurrence& b) { return a.begin < b.begin; });
}

// Records [begin, end) of one group, between two of its other children.
void RunMarker::stretch(Records records, uint32_t begin, uint32_t end) {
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
    occurrences_.push_back(Occurrence{begin, end, kNoIndex, true});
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
void RunMarker::rewrite(Records records, Vec<tb_record>& next) {
  struct Shift {
    uint32_t from;  // old records from here on …
    int64_t by;     // … move by this much
  };
  struct OpenRun {
    uint32_t end;     // old index past its last record
    uint32_t record;  // its RUN record in the new output
  };
  Vec<Shift> shifts;
  Vec<OpenRun> open;
  next.clear();
  next.reserve(records.size() + 2 * slots_);
  Vec<uint32_t> run_record;
  run_record.assign(slots_, kNoIndex);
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
    if (oc.slot == kNoIndex) continue;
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
    // The last shift that starts at or before `old`: shifts[0..lo) start
    // there or before, shifts[hi..) after it.
    size_t lo = 0, hi = shifts.size();
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (old < shifts[mid].from) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo == 0 ? old : static_cast<uint32_t>(old + shifts[lo - 1].by);
  };
  for (tb_record& r : next) {
    if (r.kind == TB_OPEN || r.kind == TB_CLOSE) {
      r.match = moved(r.match);
    } else if (r.kind == TB_REPEAT) {
      r.aux = moved(r.aux);
    }
  }
}

}  // namespace tamblet
