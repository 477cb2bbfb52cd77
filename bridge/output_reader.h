// Reading the core's output records back as the host does: the rules that an
// output of tamblet_expand keeps and that the host relies on when it rebuilds
// the token stream, written once, for the C++ that plays the host (the fuzz
// targets' host model) and the tests of the encoder. Header only: the core
// itself never reads its output, so it compiles none of this.
#pragma once
#include "syntax/no_index.h"
#include "syntax/str.h"
#include "syntax/vec.h"
#include "tamblet_abi.h"

namespace tamblet {

// What a reader of the output is told, in order. Each hook returns nullptr,
// or the reason why the host would refuse the output there.
class OutputVisitor {
 public:
  virtual ~OutputVisitor() = default;
  // A new identifier, punctuation or literal. `first`: the first record of
  // its shape, which the host builds (and checks); later ones are copies.
  virtual const char* token(const tb_record& r, Str text, bool first) = 0;
  // The OPEN record at `index`.
  virtual const char* open(uint32_t index, const tb_record& r) = 0;
  // `open_index`: the record of the group's OPEN.
  virtual const char* close(uint32_t open_index) = 0;
  // The group kept in a keep slot, opened at record `open_index` and
  // complete, again.
  virtual const char* repeat(uint32_t open_index) = 0;
  // The whole token tree at index `origin` of the item stream.
  virtual const char* reuse(uint32_t origin) = 0;
  virtual const char* run_begin(uint32_t slot) = 0;
  virtual const char* run_end(uint32_t slot) = 0;
  // The run kept in `slot`, already complete, again.
  virtual const char* run_repeat(uint32_t slot) = 0;
};

// Why an output cannot be rebuilt, and at which record (kNoIndex: the output
// as a whole).
struct OutputProblem {
  const char* what = nullptr;
  uint32_t record = kNoIndex;
};

// Reads `out`, the output for the input streams `args` and `item` (as the
// builder numbered their span handles), and tells `visitor` what it holds.
// Returns false with `problem` set at the first record the host would refuse:
// a missing buffer, a span handle it cannot resolve, text out of range, a
// shape out of order or standing for two different tokens, unbalanced groups
// or runs, a repeat or reuse of something that does not exist (yet), a slot
// out of range, a run boundary after a joint punctuation.
class OutputReader {
 public:
  OutputReader(const tb_output& out, const tb_stream& args, const tb_stream& item)
      : out_(out), args_(args), item_(item) {}

  bool read(OutputVisitor& visitor, OutputProblem& problem) {
    if ((out_.count > 0 && out_.records == nullptr) || (out_.text_len > 0 && out_.text == nullptr) ||
        (out_.derivation_count > 0 && out_.derivations == nullptr)) {
      return fail(problem, "output buffer missing", kNoIndex);
    }
    for (uint32_t d = 0; d < out_.derivation_count; ++d) {
      // Each entry builds only on the entries before it.
      if (!span_ok(out_.derivations[d].location, d) || !span_ok(out_.derivations[d].resolution, d)) {
        return fail(problem, "a span derivation refers to a span it cannot know", kNoIndex);
      }
    }
    for (uint32_t k = 0; k < out_.count; ++k) {
      const char* why = record(k, visitor);
      if (why != nullptr) return fail(problem, why, k);
    }
    if (!open_.empty()) return fail(problem, "unclosed group in the output", kNoIndex);
    return true;
  }

 private:
  struct Open {
    uint32_t record;
    bool run;
  };

  static bool fail(OutputProblem& problem, const char* what, uint32_t record) {
    problem.what = what;
    problem.record = record;
    return false;
  }

  // The input record behind builder position g of both streams, or null.
  const tb_record* input(uint32_t g) const {
    if (g < args_.count) return &args_.records[g];
    if (g - args_.count < item_.count) return &item_.records[g - args_.count];
    return nullptr;
  }

  // A span handle the host can resolve: call-site, mixed-site, one of the
  // first `derived` derivations, or 3g + k of input token g (k = 1, 2 only
  // for a group's delimiters; a closing delimiter's position has none).
  bool span_ok(uint32_t h, uint32_t derived) const {
    if (h == TB_SPAN_CALL_SITE || h == TB_SPAN_MIXED_SITE) return true;
    if (h & TB_SPAN_DERIVED_BIT) return (h & ~TB_SPAN_DERIVED_BIT) < derived;
    const tb_record* r = input(h / 3);
    if (r == nullptr) return false;
    return h % 3 == 0 ? r->kind != TB_CLOSE : r->kind == TB_OPEN;
  }

  bool text_ok(const tb_record& r) const {
    return r.text_off <= out_.text_len && r.text_len <= out_.text_len - r.text_off;
  }

  Str text(const tb_record& r) const { return Str(out_.text + r.text_off, r.text_len); }

  // Every field a shape stands for is that of its first record.
  bool same_shape(const tb_record& a, const tb_record& b) const {
    return a.kind == b.kind && a.raw == b.raw && a.span == b.span &&
           (a.kind != TB_PUNCT || a.spacing == b.spacing) && text(a) == text(b);
  }

  // The output's last token so far is a joint punctuation: a stream boundary
  // after it could join it differently from the tokens one by one.
  bool joint_before() const { return last_joint_; }

  const char* record(uint32_t k, OutputVisitor& visitor) {
    const tb_record& r = out_.records[k];
    const uint32_t derived = out_.derivation_count;
    switch (r.kind) {
      case TB_IDENT:
      case TB_PUNCT:
      case TB_LITERAL: {
        if (!span_ok(r.span, derived)) return "bad span handle";
        if (!text_ok(r)) return "token text out of range";
        if (r.aux > shapes_.size()) return "token shape out of order";
        const bool first = r.aux == shapes_.size();
        if (first) {
          // The host copies a twin and sets the span: it must be an earlier
          // shape of the same kind, form and text slice.
          if (r.match != kNoIndex) {
            if (r.match >= shapes_.size()) return "token twin out of order";
            const tb_record& t = out_.records[shapes_[r.match]];
            if (t.kind != r.kind || t.raw != r.raw || (r.kind == TB_PUNCT && t.spacing != r.spacing) ||
                t.text_off != r.text_off || t.text_len != r.text_len) {
              return "a token's twin differs from it";
            }
          }
          shapes_.push_back(k);
        } else if (!same_shape(out_.records[shapes_[r.aux]], r)) {
          return "one token shape for two different tokens";
        }
        last_joint_ = r.kind == TB_PUNCT && r.spacing == TB_JOINT;
        return visitor.token(r, text(r), first);
      }
      // A group is built from its OPEN alone (delimiter and whole span);
      // the host takes nothing else of its OPEN and CLOSE records.
      case TB_OPEN:
        if (r.delim > TB_NONE) return "bad delimiter";
        if (!span_ok(r.span, derived)) return "bad span handle";
        if (r.raw == 1 && r.text_off >= out_.count) return "keep slot out of range";
        open_.push_back(Open{k, false});
        last_joint_ = false;
        return visitor.open(k, r);
      case TB_CLOSE: {
        if (open_.empty() || open_.back().run) return "closing delimiter without an opening one";
        const uint32_t o = open_.back().record;
        open_.pop_back();
        const tb_record& first = out_.records[o];
        if (first.raw == 1) {
          if (first.text_off >= kept_.size()) kept_.resize(first.text_off + 1, kNoIndex);
          kept_[first.text_off] = o;
        }
        last_joint_ = false;
        return visitor.close(o);
      }
      case TB_REPEAT: {
        // The host finds the group by its keep slot.
        if (r.text_off >= kept_.size() || kept_[r.text_off] == kNoIndex) {
          return "repeat of a group before it is complete";
        }
        last_joint_ = false;
        return visitor.repeat(kept_[r.text_off]);
      }
      case TB_REUSE: {
        const tb_record* in = r.aux < item_.count ? &item_.records[r.aux] : nullptr;
        if (in == nullptr || in->kind == TB_CLOSE) return "reuse of a token that does not exist";
        last_joint_ = in->kind == TB_PUNCT && in->spacing == TB_JOINT;
        return visitor.reuse(r.aux);
      }
      case TB_RUN:
        if (r.text_off >= out_.count) return "run slot out of range";
        if (joint_before()) return "run right after a joint punctuation";
        open_.push_back(Open{k, true});
        return visitor.run_begin(r.text_off);
      case TB_RUN_END: {
        if (open_.empty() || !open_.back().run) return "end of a run that was not begun";
        const uint32_t begin = open_.back().record;
        open_.pop_back();
        if (joint_before()) return "run ending in a joint punctuation";
        const uint32_t slot = out_.records[begin].text_off;
        if (slot >= runs_.size()) runs_.resize(slot + 1, false);
        runs_[slot] = true;
        return visitor.run_end(slot);
      }
      case TB_RUN_REPEAT:
        if (r.text_off >= runs_.size() || !runs_[r.text_off]) return "repeat of a run before it is complete";
        if (joint_before()) return "run right after a joint punctuation";
        last_joint_ = false;  // a run never ends with one
        return visitor.run_repeat(r.text_off);
      default:
        return "bad token kind";
    }
  }

  const tb_output& out_;
  const tb_stream& args_;
  const tb_stream& item_;
  Vec<uint32_t> shapes_;  // the first record of each shape
  Vec<uint32_t> kept_;    // by keep slot: the OPEN of its complete group
  Vec<Open> open_;        // groups and runs not yet ended, innermost last
  Vec<bool> runs_;        // by run slot: complete
  bool last_joint_ = false;
};

}  // namespace tamblet
