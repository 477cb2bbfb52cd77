// The shapes of the output's new tokens (see ShapeTable).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tamblet_abi.h"

namespace tamblet {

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

}  // namespace tamblet
