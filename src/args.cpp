#include "src/args.h"

namespace tamblet {

Result<kw::Send> kw::Send::parse(Parser& p) {
  if (!p.peek_keyword("Send")) return p.error_here("expected `Send`");
  return Send{p.tree().tok(p.bump()).span};
}

Result<Args> try_parse(Parser& p) {
  if (!p.peek_punct('?')) return Args{false};
  p.bump();
  ASSIGN_OR_RETURN(kw::Send send, kw::Send::parse(p));
  (void)send;  // only its presence matters
  return Args{true};
}

Error error() {
  return Error::at(SpanId::call_site(), "expected #[tamblet] or #[tamblet(?Send)]");
}

Result<Args> Args::parse(Parser& p) {
  // The inner messages (a missing `Send`, leftovers) are never shown: every
  // malformed argument list gets the same error.
  Parser fork = p;
  Result<Args> args = try_parse(fork);
  if (!args.ok() || !fork.at_end()) return error();
  p = fork;
  return args;
}

}  // namespace tamblet
