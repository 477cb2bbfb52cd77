// The flat token model shared by the lexer, the host bridge and the tree.
#pragma once
#include <stdint.h>

#include "syntax/span.h"
#include "syntax/no_index.h"
#include "syntax/str.h"

namespace tamblet {

enum class TokKind : uint8_t {
  Ident,    // identifier or keyword; `raw` set for r#name (text holds the name only)
  Punct,    // one punctuation character; `spacing` says whether it joins the next
  Literal,  // the literal's full source text, suffix included
  Open,     // opening delimiter of a group; `match` is the index of its Close
  Close,    // closing delimiter of a group; `match` is the index of its Open
};

// The four delimiters of the compiler's groups. `None` is the invisible group that
// macro_rules! fragments such as `$e:expr` produce.
enum class Delim : uint8_t { Paren, Brace, Bracket, None };

enum class Spacing : uint8_t { Alone, Joint };

// Token::origin of a token that copies no input token.
inline constexpr uint32_t kNoOrigin = kNoIndex;

// One token. Groups are flattened: an Open token, the group's contents, a Close
// token. Both delimiters of a group carry the whole group's span in `span` and
// their own delimiter's span in `delim_span`.
struct Token {
  TokKind kind = TokKind::Punct;
  Delim delim = Delim::Paren;        // Open / Close only
  Spacing spacing = Spacing::Alone;  // Punct only
  bool raw = false;                  // Ident only: written r#name
  uint32_t text_off = 0;             // into the Tree's text buffer
  uint32_t text_len = 0;
  SpanId span;                       // the token's span; for a group, the whole group
  SpanId delim_span;                 // Open / Close: the span of this delimiter alone
  uint32_t match = 0;                // Open / Close: index of the partner token
  uint32_t origin = kNoOrigin;       // index of the host input token this copies, if any
};

// Opening and closing characters of a delimiter ("" for the invisible group).
Str delim_open_text(Delim d);
Str delim_close_text(Delim d);

}  // namespace tamblet
