/* The C ABI between the Rust host (host/lib.rs) and the C++ core.
 *
 * A token stream crosses as a flat array of records plus one text buffer.
 * Groups are flattened: an OPEN record, the group's contents, a CLOSE record,
 * linked through `match`. Spans are 32-bit handles into a table that the host
 * keeps (see TB_SPAN_*). Each side frees only what it allocated: the host owns
 * the input, the core owns the output until tamblet_free_output. */
#ifndef TAMBLET_ABI_H
#define TAMBLET_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define TB_NOEXCEPT noexcept
extern "C" {
#else
#define TB_NOEXCEPT
#endif

/* tb_record.kind */
enum {
  TB_IDENT = 0,   /* text: the name without `r#`; raw: 1 when written r#name */
  TB_PUNCT = 1,   /* text: one character; spacing: TB_ALONE or TB_JOINT */
  TB_LITERAL = 2, /* text: the literal's source text, suffix included */
  TB_OPEN = 3,    /* span: the whole group; aux: the opening delimiter's span */
  TB_CLOSE = 4,   /* span: the whole group; aux: the closing delimiter's span */
  TB_REUSE = 5,   /* output only: aux = index of an item-stream input token whose
                     whole token tree (a whole group for an OPEN) comes back as is */
  TB_REPEAT = 6,  /* output only: aux = index of an earlier OPEN record of this
                     output; the group it opens comes again here, equal in
                     every token and span. That OPEN has raw = 1 and, like
                     every REPEAT of it, its keep slot in text_off (slots are
                     dense from 0), so the host keeps just those groups */
  TB_RUN = 7,     /* output only: the records up to the matching TB_RUN_END
                     (index in match) are a run of token trees side by side
                     in one group (new tokens, REPEATs, whole groups) that
                     comes again later in this output. text_off: its run slot
                     (dense from 0, apart from the group keep slots). The host
                     builds the run as one token stream, keeps it and splices
                     it into the enclosing stream. Runs nest only inside the
                     groups of a run */
  TB_RUN_END = 8, /* output only: ends the run opened at match */
  TB_RUN_REPEAT = 9 /* output only: the run kept in slot text_off comes again
                     here (aux: index of its TB_RUN record). A run never starts
                     right after nor ends with a TB_JOINT punctuation, so
                     splicing it as a stream joins tokens exactly as the
                     tokens one by one would */
};

/* tb_record.delim (OPEN / CLOSE) */
enum { TB_PAREN = 0, TB_BRACE = 1, TB_BRACKET = 2, TB_NONE = 3 };

/* tb_record.spacing (PUNCT) */
enum { TB_ALONE = 0, TB_JOINT = 1 };

/* tb_record.raw on an output LITERAL: the text is the value of a string
 * literal, unescaped; the host builds it with `Literal::string`. */
enum { TB_LITERAL_SOURCE = 0, TB_LITERAL_STRING_VALUE = 1 };

/* Span handles. Below TB_SPAN_DERIVED_BIT: an index into the host's span
 * table. TB_SPAN_DERIVED_BIT | i (output only): entry i of the output's
 * derivation table. The two highest values: call-site and mixed-site. */
#define TB_SPAN_DERIVED_BIT 0x80000000u
#define TB_SPAN_CALL_SITE 0xFFFFFFFFu
#define TB_SPAN_MIXED_SITE 0xFFFFFFFEu

typedef struct tb_record {
  uint8_t kind;
  uint8_t delim;
  uint8_t spacing;
  uint8_t raw;
  uint32_t text_off; /* into the stream's text buffer */
  uint32_t text_len;
  uint32_t span;
  uint32_t aux; /* OPEN / CLOSE: the delimiter's span; REUSE: the input index;
                   output IDENT / PUNCT / LITERAL: the token's shape, a number
                   shared by exactly the output tokens equal in every field
                   (text, raw, spacing, span), dense from 0, so the host builds
                   each shape once and copies it for the others */
  uint32_t match; /* OPEN / CLOSE: index of the partner record; the first
                     output IDENT / PUNCT / LITERAL of a shape: its twin, the
                     first shape equal to it in all but the span, which has
                     the same text slice (the host copies it and sets the
                     span), or 0xFFFFFFFF when there is none */
} tb_record;

typedef struct tb_stream {
  const tb_record* records;
  uint32_t count;
  const char* text; /* UTF-8 */
  uint32_t text_len;
  uint32_t span_count; /* size of the host's span table (shared by both streams) */
} tb_stream;

/* "Location of `location`, name resolution of `resolution`"; entry i may
 * refer only to input spans, call-site, mixed-site and entries before i. */
typedef struct tb_derivation {
  uint32_t location;
  uint32_t resolution;
} tb_derivation;

typedef struct tb_output {
  tb_record* records;
  uint32_t count;
  char* text;
  uint32_t text_len;
  tb_derivation* derivations;
  uint32_t derivation_count;
  void* owner; /* the core's allocation; released by tamblet_free_output */
} tb_output;

#ifdef __cplusplus
/* The layout, field by field, as host/lib.rs asserts it at compile time too
 * (its `abi` module; tests/abi_mirror.rs checks that its copy of every
 * constant, field and function matches this header). P: a pointer's size. */
#define TB_P sizeof(void*)
static_assert(sizeof(tb_record) == 24 && alignof(tb_record) == 4, "tb_record");
static_assert(offsetof(tb_record, kind) == 0 && offsetof(tb_record, delim) == 1 &&
                  offsetof(tb_record, spacing) == 2 && offsetof(tb_record, raw) == 3 &&
                  offsetof(tb_record, text_off) == 4 && offsetof(tb_record, text_len) == 8 &&
                  offsetof(tb_record, span) == 12 && offsetof(tb_record, aux) == 16 &&
                  offsetof(tb_record, match) == 20,
              "tb_record fields");
static_assert(sizeof(tb_stream) == 4 * TB_P + (TB_P > 4 ? 0 : 4) && alignof(tb_stream) == TB_P, "tb_stream");
static_assert(offsetof(tb_stream, records) == 0 && offsetof(tb_stream, count) == TB_P &&
                  offsetof(tb_stream, text) == 2 * TB_P && offsetof(tb_stream, text_len) == 3 * TB_P &&
                  offsetof(tb_stream, span_count) == 3 * TB_P + 4,
              "tb_stream fields");
static_assert(sizeof(tb_derivation) == 8 && alignof(tb_derivation) == 4 &&
                  offsetof(tb_derivation, location) == 0 && offsetof(tb_derivation, resolution) == 4,
              "tb_derivation");
static_assert(sizeof(tb_output) == 7 * TB_P && alignof(tb_output) == TB_P, "tb_output");
static_assert(offsetof(tb_output, records) == 0 && offsetof(tb_output, count) == TB_P &&
                  offsetof(tb_output, text) == 2 * TB_P && offsetof(tb_output, text_len) == 3 * TB_P &&
                  offsetof(tb_output, derivations) == 4 * TB_P &&
                  offsetof(tb_output, derivation_count) == 5 * TB_P && offsetof(tb_output, owner) == 6 * TB_P,
              "tb_output fields");
#undef TB_P
#endif

/* One invocation of the attribute: `args` are the attribute's arguments, `item`
 * the annotated item. Never throws, never aborts. Returns 0 when `out` holds
 * the result (the rewritten item, or one `::core::compile_error!` invocation,
 * also for internal failures); nonzero when not even that could be produced,
 * in which case `out` is empty and the host reports the failure itself. */
int32_t tamblet_expand(const tb_stream* args, const tb_stream* item, tb_output* out) TB_NOEXCEPT;

/* Releases what tamblet_expand allocated into `out` and empties it. */
void tamblet_free_output(tb_output* out) TB_NOEXCEPT;

/* Building the two input streams, one token at a time, on the core's side:
 * the host's own code is compiled without optimisation in a user's build, so
 * the per-token work (records, text, span handles) is done here. The tokens
 * of the argument stream come first, then tamblet_builder_next_stream, then
 * the item's. Every token gets span handles from its position g among all
 * tokens of both streams: 3g is its span (a group's whole span), 3g + 1 the
 * opening and 3g + 2 the closing delimiter's span of a group opened at g.
 * The host keeps its own table in the same order. A builder that ran out of
 * memory or got an unbalanced or oversized stream is failed: it ignores
 * further calls and tamblet_builder_streams reports it. */
typedef struct tb_builder tb_builder;

tb_builder* tamblet_builder_new(void) TB_NOEXCEPT; /* null when out of memory */
void tamblet_builder_free(tb_builder* b) TB_NOEXCEPT;
/* Appends to the text of the next IDENT or LITERAL (text may come in pieces). */
void tamblet_builder_text(tb_builder* b, const char* text, size_t len) TB_NOEXCEPT;
/* The text so far is an identifier; `r#name` becomes `name` with raw = 1. */
void tamblet_builder_ident(tb_builder* b) TB_NOEXCEPT;
void tamblet_builder_literal(tb_builder* b) TB_NOEXCEPT;
void tamblet_builder_punct(tb_builder* b, uint32_t ch, uint8_t spacing) TB_NOEXCEPT;
void tamblet_builder_open(tb_builder* b, uint8_t delim) TB_NOEXCEPT;
void tamblet_builder_close(tb_builder* b) TB_NOEXCEPT;
void tamblet_builder_next_stream(tb_builder* b) TB_NOEXCEPT;
/* Views of the finished streams (valid until the builder is freed); nonzero
 * when the builder failed or a group is still open. */
int32_t tamblet_builder_streams(const tb_builder* b, tb_stream* args, tb_stream* item) TB_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* TAMBLET_ABI_H */
