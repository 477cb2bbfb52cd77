/*
 * Exercises the early-return macros through four small functions: two that raise the error
 * themselves, one for each return type, and two that call those and pass the failure up. The tests
 * then check the value, message and spans that reach the outermost caller.
 */
#include "syntax/error.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace tamblet {
namespace {

// An ok Status carries no value: turning it into a Result would make one
// that holds neither a value nor an error.
static_assert(!std::is_convertible_v<Status, Result<int>>);
// Convertibility covers implicit conversion only, so explicit construction has to be ruled out
// separately.
static_assert(!std::is_constructible_v<Result<int>, Status>);

Result<int> checked(int x) {
  RETURN_ERROR_UNLESS(x > 0, "x is not positive");
  return x * 2;
}

Status positive(int x) {
  RETURN_ERROR_UNLESS(x > 0, "x is not positive");
  return {};
}

Status propagated(int x) {
  TRY(positive(x));
  return {};
}

Result<int> assigned(int x) {
  // For 3, `checked` yields 6 and the sum is 7; for -3 the macro returns before `doubled` is used.
  ASSIGN_OR_RETURN(int doubled, checked(x));
  return doubled + 1;
}

TEST(Error, ReturnErrorUnlessPassesOrReturnsAnInternalErrorAtTheCallSite) {
  Result<int> ok = checked(2);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, 4);
  Result<int> bad = checked(0);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "internal error: x is not positive");
  EXPECT_EQ(bad.error().start, SpanId::call_site());
  EXPECT_EQ(bad.error().end, SpanId::call_site());
}

TEST(Error, TryAndAssignHandOnTheFirstError) {
  EXPECT_TRUE(propagated(1).ok());
  Status st = propagated(-1);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "internal error: x is not positive");
  Result<int> r = assigned(3);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, 7);
  Result<int> failed = assigned(-3);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "internal error: x is not positive");
}

}  // namespace
}  // namespace tamblet
