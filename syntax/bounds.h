// How deep the input may nest and how long a chain may run, and the
// compiler's measurements that the bounds of a rewritten method come from:
// every such figure, written once. The grammar (syntax/parser.h) and the
// rewriting's check (src/nesting.cpp) take them from here; the README,
// docs/design.md and tests/pathological_input.rs quote them, and
// tests/cpp/bounds_docs_test.cpp checks every quote against this file.
#pragma once

namespace tamblet {

// ---- the grammar's bounds, in every method ----------------------------------

// Nesting past this many levels (of groups, types, patterns, expressions,
// blocks) stops the parse with an error instead of exhausting the stack.
inline constexpr int kMaxNestingDepth = 2500;

// Chains that the grammar reads in a loop cost the core no stack per link:
// operators of one binding strength (`a + b + …`, `a && b && …`), postfix
// operators and method calls (`x.f().g()?…`), prefix operators (`!!…x`) and
// else-if chains. The tree still nests once per link, and the compiler's
// later passes recurse over that, overflowing its stack a little past these
// (kRustcOperatorChain and the like below). A chain stops short of that,
// with an error, instead of handing the compiler an item that kills it.
inline constexpr int kMaxChainLinks = 5000;
inline constexpr int kMaxElseIfLinks = 10500;

// ---- the bounds of a rewritten method ---------------------------------------

// Percent of the compiler's stack that one construct alone may fill in a
// rewritten method, and that several nested into each other may
// (src/nesting.h says how the levels are charged).
inline constexpr int kRewriteStackShare = 95;
inline constexpr int kRewriteMixedStackShare = 97;

// ---- what the compiler builds -----------------------------------------------

// The deepest nesting of one construct alone (or the longest chain) that
// rustc 1.95 builds on its 8 MiB main thread in an `async fn` of an impl:
// as written, and rewritten by hand into the attribute's form. Nested forms
// count the levels inside the body's own block. `taskset -c 0-9
// scripts/nesting-limits --jobs 5` measures them (about 15 minutes).
struct CompilerLimit {
  int as_written;
  int rewritten;
};
inline constexpr CompilerLimit kRustcOperatorChain{5333, 5329};     // `a + a + …`
inline constexpr CompilerLimit kRustcConjunctionChain{5333, 5329};  // `b && b && …`
inline constexpr CompilerLimit kRustcMethodChain{5332, 5328};       // `x.clone().clone()…`
inline constexpr CompilerLimit kRustcPrefixOperators{5446, 5426};   // `!!!…x`
inline constexpr CompilerLimit kRustcElseIfChain{11267, 11308};
inline constexpr CompilerLimit kRustcParentheses{1185, 1180};
inline constexpr CompilerLimit kRustcBlocks{780, 778};
inline constexpr CompilerLimit kRustcClosures{592, 590};  // `(|| …)()`: a parenthesis and a call each
inline constexpr CompilerLimit kRustcPatterns{2410, 2402};
inline constexpr CompilerLimit kRustcMacroGroups{10584, 10581};
// `Vec<Vec<…>>` in an argument: at the default recursion limit the trait
// solver stops it first, with an ordinary error; with the limit raised the
// stack does.
inline constexpr CompilerLimit kRustcGenericTypes{129, 42};
inline constexpr CompilerLimit kRustcGenericTypesUnlimited{4158, 2281};

// Measured the same way earlier, rewritten form only, in levels that also
// hold a block (or, for attributes, a parenthesis).
inline constexpr int kRustcItemsInBlocks = 571;          // `{ fn f() {…} }`
inline constexpr int kRustcModulesInBlocks = 290;        // `{ mod m { fn f() {…} } }`
inline constexpr int kRustcLetsInBlocks = 641;           // `{ let x = {…}; }`
inline constexpr int kRustcLabeledBlocks = 670;          // `'a: {…}`
inline constexpr int kRustcMatches = 853;                // `match x { _ => … }`
inline constexpr int kRustcAttributedParentheses = 937;  // `#[a] (…)`
inline constexpr int kRustcStructUpdates = 946;          // `S { ..… }`
inline constexpr int kRustcArrays = 1031;                // `[…]`
inline constexpr int kRustcFnPointers = 1054;            // `fn(fn(…))` in a `let` type

}  // namespace tamblet
