// Rust source text to tokens, outside the compiler: for the tests, tools and
// fuzzers only (the proc macro gets its tokens from the compiler, and the
// templates have a tokenizer of their own).
//
// The tokens are the ones the compiler's proc_macro interface hands a macro for
// the same text (2024 edition): single-character punctuation with Joint spacing
// when the next token is punctuation written right after it; a lifetime as `'`
// (Joint) + Ident sharing the lifetime's span; literals with their text exactly
// as written, suffix included; doc comments as `#` [`!`] `[doc = "…"]` with every
// token carrying the comment's span; whitespace, comments and a leading shebang
// line dropped.
#pragma once
#include <string_view>

#include "syntax/error.h"
#include "text/source_map.h"
#include "syntax/tree.h"

namespace tamblet {

// Appends the tokens of `source` to tree.tokens (their text to tree.text). The
// map is reset to `source`; every token gets its own entry (a group's delimiters
// share the whole group's entry in `span` and have their own in `delim_span`),
// and `origin` is the token's index. On error, the error's span is a new map
// entry at the offending text, and the tree may hold a prefix of the tokens.
Status lex(std::string_view source, Tree& tree, SourceMap& map);

}  // namespace tamblet
