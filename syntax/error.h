// Errors are values: a message and a span range.
#pragma once
#include "syntax/heap.h"
#include "syntax/moves.h"
#include "syntax/optional.h"
#include "syntax/owned.h"
#include "syntax/span.h"
#include "syntax/string.h"

namespace tamblet {

// An error for the user: one message at a span range. An error made for one
// span has start == end.
struct Error {
  String message;
  SpanId start;
  SpanId end;
  // The compiler's own parser reports this error (in these words, at this
  // token) before the attribute runs, and fails the build by it; the
  // attribute then adds nothing of its own (see render_error).
  bool compiler_reports_it = false;

  static Error at(SpanId span, String message) {
    return Error{tamblet::move(message), span, span, false};
  }
};

// A fault of the core rather than of the user's code (a broken invariant, a
// malformed stream from the host): one error at the call site, so that it
// still reaches the user as one compile error.
inline Error internal_error(Str what) {
  return Error::at(SpanId::call_site(), "internal error: " + String(what));
}

// The error of a failed Status or Result on its way to the caller's: it
// passes the heap object on, where an Error would be moved out and allocated
// again at every level that returns it. It owns `err` but does not delete it
// (trivial to destroy, so a Failure costs the paths out of a function
// nothing): made by take_failure() and failure(), it must go straight into
// the Status or Result returned, which takes the error over.
struct [[nodiscard]] Failure {
  Error* err = nullptr;
};

// e on its way out as a Failure: for the functions that make the errors of
// many call sites, so that each site passes a pointer on.
inline Failure failure(Error e) { return Failure{make_on_heap<Error>(tamblet::move(e))}; }

// Success, or an Error. Cheap when it succeeds (one null pointer).
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error e) : err_(Owned<Error>::make(tamblet::move(e))) {}  // NOLINT: implicit by design
  Status(Failure f) : err_(f.err) {}                           // NOLINT

  bool ok() const { return !err_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *err_; }
  Error take_error() { return tamblet::move(*err_); }
  Failure take_failure() { return Failure{err_.release()}; }

 private:
  Owned<Error> err_;
};

// A value of type T, or an Error. There is no conversion from a Status: an
// ok one would make a Result holding neither.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(tamblet::move(value)) {}                     // NOLINT
  Result(Error e) : err_(Owned<Error>::make(tamblet::move(e))) {}       // NOLINT
  Result(Failure f) : err_(f.err) {}                                // NOLINT

  bool ok() const { return !err_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *err_; }
  Error take_error() { return tamblet::move(*err_); }
  Failure take_failure() { return Failure{err_.release()}; }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }

 private:
  Optional<T> value_;
  Owned<Error> err_;
};

// TRY takes a Status only: it would drop a Result's value unseen (that is
// ASSIGN_OR_RETURN's case). Declared, never defined: TRY names it in a sizeof.
namespace try_detail {
char status_only(const Status&);
template <class T>
char status_only(const Result<T>&) = delete;
}  // namespace try_detail

}  // namespace tamblet

#define TAMBLET_CONCAT_INNER(a, b) a##b
#define TAMBLET_CONCAT(a, b) TAMBLET_CONCAT_INNER(a, b)

// The two ways an error travels up: TRY for a Status, ASSIGN_OR_RETURN for a
// Result. Both hand the failure on as a Failure (one pointer), so a level of
// the grammar's recursion keeps no Error in its frame (the stack tests measure
// those frames).

// Returns the error of a failed Status from the enclosing function.
#define TRY(expr)                                                                  \
  do {                                                                             \
    auto&& tamblet_try_ = (expr);                                                  \
    static_assert(sizeof(::tamblet::try_detail::status_only(tamblet_try_)) == 1); \
    if (!tamblet_try_.ok()) return tamblet_try_.take_failure();                    \
  } while (0)

// `ASSIGN_OR_RETURN(auto x, parse_thing());`: the value of a Result, or its
// error returned from the enclosing function.
#define ASSIGN_OR_RETURN(lhs, expr) \
  ASSIGN_OR_RETURN_IMPL(TAMBLET_CONCAT(tamblet_result_, __LINE__), lhs, expr)
#define ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr) \
  auto tmp = (expr);                          \
  if (!tmp.ok()) return tmp.take_failure();   \
  lhs = tamblet::move(tmp.value())

// Checks an invariant of the core in a function returning Status or Result:
// when `cond` does not hold, returns internal_error(what). It never aborts:
// the compiler would go down with the core.
#define RETURN_ERROR_UNLESS(cond, what)                  \
  do {                                                   \
    if (!(cond)) return ::tamblet::internal_error(what); \
  } while (0)
