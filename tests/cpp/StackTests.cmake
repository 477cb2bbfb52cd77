# The tests that measure the stack the core's own frames take: how deep an
# input parses or expands in the stack a macro gets, and that a chain costs
# no stack per link. Their figures hold only without the sanitizers'
# instrumentation, so they also run in a plain build; the plain-only ones
# skip themselves under the sanitizers. A full-name list, not patterns, so
# that scripts/check-test-split can tell a renamed test from a listed one.
#
# TAMBLET_TESTS=all (the default) builds every test; TAMBLET_TESTS=stack only
# the sources below and, of their tests, those listed (scripts/test-all's
# plain build, beside the sanitized build that runs the rest);
# TAMBLET_TESTS=threads only the tests that run the core on several threads
# at once (TAMBLET_THREAD_TESTS), for the ThreadSanitizer build.
set(TAMBLET_TESTS "all" CACHE STRING "Which C++ tests to build: all, stack (the stack-measuring ones) or threads")
set_property(CACHE TAMBLET_TESTS PROPERTY STRINGS all stack threads)
if(NOT TAMBLET_TESTS MATCHES "^(all|stack|threads)$")
  message(FATAL_ERROR "TAMBLET_TESTS must be all, stack or threads, not '${TAMBLET_TESTS}'")
endif()

set(TAMBLET_STACK_TEST_SOURCES
  ${CMAKE_SOURCE_DIR}/tests/cpp/nesting_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/cpp/parse_expr_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/cpp/rewrite_nesting_test.cpp
  ${CMAKE_SOURCE_DIR}/fuzz/tests/deep_input_test.cpp)
# Run in both builds: under the sanitizers they check memory, here the stack.
set(TAMBLET_STACK_TESTS
  Nesting.AcceptsAtLeast1500Levels
  Nesting.StopsWithAnErrorFarPastTheLimit
  Nesting.ChainsCostNoStackPerLink
  ExprGrammar.DeepestAdmittedNestingFitsInFourMiBOfStack
  DeepInput.EveryPlaceAtEveryDepthGetsAnExpansionOrOneError)
# Skip themselves under the sanitizers: run only in a plain build.
set(TAMBLET_PLAIN_ONLY_TESTS
  Nesting.StackAtTheLimitStaysUnderFourMebibytes
  RewriteNesting.TheHandlerAtTheBoundNeedsLittleStack)

# The tests that call the core from several threads at once. They run in the
# other builds as well; here they are what ThreadSanitizer watches.
set(TAMBLET_THREAD_TEST_SOURCES
  ${CMAKE_SOURCE_DIR}/tests/cpp/reentrancy_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/cpp/quote_test.cpp)
set(TAMBLET_THREAD_TESTS
  Reentrancy.ConcurrentExpansionsMatchSequentialOnes
  Quote.SharedTemplateIsReentrant)

# Registers the tests of `target` with ctest: with TAMBLET_TESTS=all every
# test, the listed ones labelled `stack` or `plain-only` (so that the
# sanitized build can leave out the plain-only ones: ctest -LE plain-only);
# with TAMBLET_TESTS=stack only the listed ones. Writes the listed names to
# stack-tests.txt for scripts/check-test-split.
function(tamblet_discover_tests target)
  if(TAMBLET_TESTS STREQUAL "threads")
    list(JOIN TAMBLET_THREAD_TESTS ":" threads)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "${threads}" PROPERTIES LABELS threads)
    return()
  endif()
  list(JOIN TAMBLET_STACK_TESTS ":" stack)
  list(JOIN TAMBLET_PLAIN_ONLY_TESTS ":" plain_only)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "${stack}" PROPERTIES LABELS stack)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "${plain_only}" PROPERTIES LABELS plain-only)
  if(TAMBLET_TESTS STREQUAL "all")
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${stack}:${plain_only}")
  endif()
  list(JOIN TAMBLET_STACK_TESTS "\n" stack_lines)
  list(JOIN TAMBLET_PLAIN_ONLY_TESTS "\n" plain_lines)
  file(WRITE ${CMAKE_BINARY_DIR}/stack-tests.txt "${stack_lines}\n${plain_lines}\n")
endfunction()
