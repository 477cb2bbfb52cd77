// The attribute's arguments: nothing, or `?Send`.
#pragma once

#include "syntax/error.h"
#include "syntax/parser.h"

namespace tamblet {

namespace kw {

// The keyword `Send`: an identifier (not raw) whose text is exactly `Send`.
// The language does not reserve it, so it is recognised by its text.
struct Send {
  SpanId span;
  static Result<Send> parse(Parser& p);
};

}  // namespace kw

struct Args {
  // True under `#[tamblet(?Send)]`: the rewritten futures carry no `Send` bound.
  bool local = false;

  // The whole argument list: `try_parse` followed by the end of the input.
  // Every other input gives `error()`, whatever went wrong inside.
  static Result<Args> parse(Parser& p);
};

// Reads an optional leading `?Send` and nothing more.
Result<Args> try_parse(Parser& p);

// The one error of the arguments: "expected #[tamblet] or #[tamblet(?Send)]"
// at the call site.
Error error();

}  // namespace tamblet
