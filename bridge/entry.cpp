// The C entry points that the host calls: one call in, one call out.
//
// Nothing but plain data crosses: every failure inside the core is an error
// value that ends here and comes back as one `::core::compile_error!` at the
// call site, because a crash would take the compiler down with it. The core is
// built without exceptions, so nothing can unwind across this boundary.
#include "bridge/encoder.h"
#include "bridge/load.h"
#include "src/lib.h"
#include "syntax/heap.h"
#include "syntax/owned.h"
#include "tamblet_abi.h"

namespace tamblet {
namespace {

// Runs one invocation into `out`; fails only on internal errors (malformed
// input, output the host could not rebuild).
Status run(const tb_stream* args, const tb_stream* item, EncodedOutput& out) {
  RETURN_ERROR_UNLESS(args != nullptr && item != nullptr, "missing input stream");
  Tree tree;
  ASSIGN_OR_RETURN(TokenRange args_range, load_stream(tree, *args, /*keep_origin=*/false));
  // The rewriting about doubles an item's tokens (2.0 to 2.2 times on the
  // benchmarks' crate: the boxed future, its bounds, the lints). Room for
  // three times the item up front spares the token table the regrowths
  // that copy every token; an item that grows more regrows as before.
  ASSIGN_OR_RETURN(TokenRange item_range, load_stream(tree, *item, /*keep_origin=*/true, /*room=*/3));
  Vec<uint32_t> printed = tamblet(tree, args_range, item_range);
  return encode_output(tree, printed, *item, out);
}

// The output for an internal error: one compile error at the call site.
Status render_internal(const Error& error, EncodedOutput& out) {
  Tree tree;
  Vec<uint32_t> printed;
  render_error(tree, Error::at(SpanId::call_site(), error.message), printed);
  const tb_stream no_input{};
  return encode_output(tree, printed, no_input, out);
}

void publish(Owned<EncodedOutput> owned, tb_output* out) {
  EncodedOutput& o = *owned;
  out->records = o.records.data();
  out->count = static_cast<uint32_t>(o.records.size());
  out->text = o.text.data();
  out->text_len = static_cast<uint32_t>(o.text.size());
  out->derivations = o.derivations.data();
  out->derivation_count = static_cast<uint32_t>(o.derivations.size());
  out->owner = owned.release();
}

}  // namespace
}  // namespace tamblet

extern "C" int32_t tamblet_expand(const tb_stream* args, const tb_stream* item,
                                  tb_output* out) noexcept {
  using namespace tamblet;
  if (out == nullptr) return 2;
  *out = tb_output{};
  // Every failure the input can cause comes back as a Status; the core is
  // built without exceptions, so only exhausted memory ends the process.
  auto result = Owned<EncodedOutput>::make();
  Status status = run(args, item, *result);
  if (!status.ok()) {
    result = Owned<EncodedOutput>::make();
    if (!render_internal(status.error(), *result).ok()) return 1;
  }
  publish(tamblet::move(result), out);
  return 0;
}

extern "C" void tamblet_free_output(tb_output* out) noexcept {
  if (out == nullptr) return;
  tamblet::free_on_heap(static_cast<tamblet::EncodedOutput*>(out->owner));
  *out = tb_output{};
}
