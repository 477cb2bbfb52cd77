// Span handles: the core never looks inside a span.
#pragma once
#include <stdint.h>

namespace tamblet {

// A 32-bit handle to a span that the host (the compiler bridge, or the lexer's
// source map outside the compiler) owns. Passed by value.
//
// Encoding:
//   0 .. 0x7FFFFFFF        a span of an input token, an index into the host's table
//   kDerivedBit | i        entry i of the Tree's derivation table ("location of A,
//                          name resolution of B")
//   kCallSite, kMixedSite  the invocation's call-site and mixed-site spans
struct SpanId {
  uint32_t raw = kCallSiteRaw;

  static constexpr uint32_t kDerivedBit = 0x80000000u;
  static constexpr uint32_t kCallSiteRaw = 0xFFFFFFFFu;
  static constexpr uint32_t kMixedSiteRaw = 0xFFFFFFFEu;
  // Derived indices stop short of the two fixed handles.
  static constexpr uint32_t kMaxDerived = 0x7FFFFFF0u;

  static constexpr SpanId call_site() { return SpanId{kCallSiteRaw}; }
  static constexpr SpanId mixed_site() { return SpanId{kMixedSiteRaw}; }
  static constexpr SpanId input(uint32_t index) { return SpanId{index & ~kDerivedBit}; }
  static constexpr SpanId derived(uint32_t index) { return SpanId{kDerivedBit | index}; }

  constexpr bool is_call_site() const { return raw == kCallSiteRaw; }
  constexpr bool is_mixed_site() const { return raw == kMixedSiteRaw; }
  constexpr bool is_derived() const {
    return (raw & kDerivedBit) != 0 && raw < (kDerivedBit | kMaxDerived);
  }
  constexpr bool is_input() const { return (raw & kDerivedBit) == 0; }
  constexpr uint32_t index() const { return raw & ~kDerivedBit; }

  friend constexpr bool operator==(SpanId a, SpanId b) { return a.raw == b.raw; }
  friend constexpr bool operator!=(SpanId a, SpanId b) { return a.raw != b.raw; }
};

// "Location of `location`, name resolution of `resolution`": what the host builds
// with `location.resolved_at(resolution)`.
struct SpanDerivation {
  SpanId location;
  SpanId resolution;
};

}  // namespace tamblet
