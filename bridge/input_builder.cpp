// The host's input streams built token by token on the core's side
// (tamblet_builder_* of tamblet_abi.h). The host calls in once per token; what
// it would otherwise do in unoptimised Rust (records, text, span handles) is
// done here.
#include "bridge/limits.h"
#include "syntax/heap.h"
#include "syntax/span.h"
#include "syntax/string.h"
#include "syntax/vec.h"
#include "tamblet_abi.h"

namespace {

// Span handles are 3g, 3g + 1, 3g + 2 and must stay below the derived bit,
// short of it as the derived indices are.
constexpr uint32_t kMaxTokens = tamblet::SpanId::kMaxDerived / 3;

}  // namespace

struct tb_builder {
  struct Stream {
    tamblet::Vec<tb_record> records;
    tamblet::String text;
    size_t pending = 0;  // where the text of the next ident or literal starts
  };

  Stream streams[2];
  int current = 0;
  uint32_t base = 0;          // tokens of the streams before the current one
  tamblet::Vec<uint32_t> open;  // records of the current stream's open groups
  bool failed = false;

  Stream& s() { return streams[current]; }
  uint32_t global(uint32_t local) const { return base + local; }

  // Appends a record with the span handle of its position; false when full.
  bool push(tb_record r) {
    Stream& st = s();
    if (global(static_cast<uint32_t>(st.records.size())) >= kMaxTokens ||
        st.text.size() >= tamblet::kMaxRecordCount) {
      failed = true;
      return false;
    }
    r.span = 3 * global(static_cast<uint32_t>(st.records.size()));
    st.records.push_back(r);
    return true;
  }

  // A token whose text is what came since the last token.
  void text_token(uint8_t kind) {
    Stream& st = s();
    tb_record r{};
    r.kind = kind;
    r.text_off = static_cast<uint32_t>(st.pending);
    r.text_len = static_cast<uint32_t>(st.text.size() - st.pending);
    if (kind == TB_IDENT && r.text_len > 2 && st.text.substr(st.pending, 2) == "r#") {
      r.raw = 1;
      r.text_off += 2;
      r.text_len -= 2;
    }
    st.pending = st.text.size();
    push(r);
  }
};

namespace {

// Runs one call on a builder that has not failed. Every entry point goes
// through here. The core is built without exceptions: a limit the input
// reaches marks the builder failed (a value the host reports), and only
// exhausted memory ends the process.
template <typename F>
void guarded(tb_builder* b, F&& f) noexcept {
  if (b == nullptr || b->failed) return;
  f(*b);
}

}  // namespace

extern "C" tb_builder* tamblet_builder_new(void) noexcept { return tamblet::try_make_on_heap<tb_builder>(); }

extern "C" void tamblet_builder_free(tb_builder* b) noexcept { tamblet::free_on_heap(b); }

extern "C" void tamblet_builder_text(tb_builder* b, const char* text, size_t len) noexcept {
  guarded(b, [&](tb_builder& bb) {
    if (len > 0 && text == nullptr) {
      bb.failed = true;
      return;
    }
    bb.s().text.append(text, len);
  });
}

extern "C" void tamblet_builder_ident(tb_builder* b) noexcept {
  guarded(b, [](tb_builder& bb) { bb.text_token(TB_IDENT); });
}

extern "C" void tamblet_builder_literal(tb_builder* b) noexcept {
  guarded(b, [](tb_builder& bb) { bb.text_token(TB_LITERAL); });
}

extern "C" void tamblet_builder_punct(tb_builder* b, uint32_t ch, uint8_t spacing) noexcept {
  guarded(b, [&](tb_builder& bb) {
    // Punctuation is ASCII; anything else cannot be one text byte.
    if (ch == 0 || ch > 0x7F || spacing > TB_JOINT) {
      bb.failed = true;
      return;
    }
    tb_builder::Stream& st = bb.s();
    tb_record r{};
    r.kind = TB_PUNCT;
    r.spacing = spacing;
    r.text_off = static_cast<uint32_t>(st.text.size());
    r.text_len = 1;
    st.text.push_back(static_cast<char>(ch));
    st.pending = st.text.size();
    bb.push(r);
  });
}

extern "C" void tamblet_builder_open(tb_builder* b, uint8_t delim) noexcept {
  guarded(b, [&](tb_builder& bb) {
    if (delim > TB_NONE) {
      bb.failed = true;
      return;
    }
    tb_builder::Stream& st = bb.s();
    tb_record r{};
    r.kind = TB_OPEN;
    r.delim = delim;
    r.text_off = static_cast<uint32_t>(st.text.size());
    const auto at = static_cast<uint32_t>(st.records.size());
    if (!bb.push(r)) return;
    st.records[at].aux = st.records[at].span + 1;
    bb.open.push_back(at);
  });
}

extern "C" void tamblet_builder_close(tb_builder* b) noexcept {
  guarded(b, [](tb_builder& bb) {
    if (bb.open.empty()) {
      bb.failed = true;
      return;
    }
    tb_builder::Stream& st = bb.s();
    const uint32_t at = bb.open.back();
    const auto here = static_cast<uint32_t>(st.records.size());
    tb_record r{};
    r.kind = TB_CLOSE;
    r.delim = st.records[at].delim;
    r.text_off = static_cast<uint32_t>(st.text.size());
    r.match = at;
    if (!bb.push(r)) return;
    bb.open.pop_back();
    // Both delimiters carry the whole group's span.
    st.records[here].span = st.records[at].span;
    st.records[here].aux = st.records[at].span + 2;
    st.records[at].match = here;
  });
}

extern "C" void tamblet_builder_next_stream(tb_builder* b) noexcept {
  guarded(b, [](tb_builder& bb) {
    if (bb.current != 0 || !bb.open.empty()) {
      bb.failed = true;
      return;
    }
    bb.base = static_cast<uint32_t>(bb.streams[0].records.size());
    bb.current = 1;
  });
}

extern "C" int32_t tamblet_builder_streams(const tb_builder* b, tb_stream* args,
                                           tb_stream* item) noexcept {
  if (b == nullptr || args == nullptr || item == nullptr) return 2;
  if (b->failed || b->current != 1 || !b->open.empty()) return 1;
  const uint32_t total = b->base + static_cast<uint32_t>(b->streams[1].records.size());
  tb_stream* views[2] = {args, item};
  for (int i = 0; i < 2; ++i) {
    const tb_builder::Stream& st = b->streams[i];
    *views[i] = tb_stream{st.records.data(), static_cast<uint32_t>(st.records.size()),
                          st.text.data(), static_cast<uint32_t>(st.text.size()), 3 * total};
  }
  return 0;
}
