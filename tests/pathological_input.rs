//! Pathological items through the real compiler: an annotated impl whose
//! method nests each construct as deep as the attribute's bounds take it and
//! one level past them, chains as long as the grammar takes them and one link
//! more, nesting as deep as rustc's own parser survives; a huge method; a
//! macro call of 100 000 tokens; a trait of thousands of methods. Each crate
//! must compile, or fail with exactly the one error the attribute gives, and
//! rustc must end on its own: no signal, no internal compiler error, no stack
//! overflow.
//!
//! The depths are the attribute's bounds (syntax/bounds.h, src/nesting.cpp;
//! tests/cpp/bounds_docs_test.cpp checks the figures below against them);
//! scripts/nesting-limits measures what rustc 1.95 builds on its 8 MiB main
//! thread, which they stay below. Without the rewriting's bounds, a body of
//! 778 to 780 nested blocks, legal to rustc, overflowed rustc's stack when it
//! parsed the rewritten method.

mod rustc_support;

use std::fs;
use std::path::Path;
use std::process::Command;
use std::thread;

use rustc_support::{macro_library, reported_errors, rustc};

// The deepest nesting of each construct alone in a rewritten method (the
// body's own block is one of the blocks), and the errors one level past.
const BLOCKS: usize = 739;
const PARENTHESES: usize = 1121;
const PATTERNS: usize = 2281;
const MACRO_GROUPS: usize = 10051;
const GENERIC_TYPES: usize = 2166;
const BLOCKS_PAST: &str = "blocks nested more than 739 deep in an `async fn` that the attribute rewrites";
const PARENTHESES_PAST: &str = "parentheses nested more than 1121 deep in an `async fn` that the attribute rewrites";
const PATTERNS_PAST: &str = "patterns nested more than 2281 deep in an `async fn` that the attribute rewrites";
const MACRO_GROUPS_PAST: &str =
    "macro argument groups nested more than 10051 deep in an `async fn` that the attribute rewrites";
const GENERIC_TYPES_PAST: &str = "generic types nested more than 2166 deep in an `async fn` that the attribute rewrites";
const MATCHES_PAST: &str = "`match` expressions nested more than 810 deep in an `async fn` that the attribute rewrites";
// Constructs nested into each other: the message counts each (prefix).
const MIXED_PAST: &str = "nesting too deep in an `async fn` that the attribute rewrites: …";
// Chains: the longest the grammar reads, in any method.
const CHAIN: usize = 5000;
const ELSE_IF: usize = 10500;
const OPERATORS_PAST: &str = "operator chain longer than 5000 terms, more than the compiler's stack holds";
const METHODS_PAST: &str =
    "chain of method calls, fields and postfix operators longer than 5000 links, more than the compiler's stack holds";
const PREFIX_PAST: &str = "run of prefix operators longer than 5000 operators, more than the compiler's stack holds";
const ELSE_IF_PAST: &str = "else-if chain longer than 10500 links, more than the compiler's stack holds";
const GRAMMAR_BOUND: &str =
    "nesting too deep: more than 2500 levels of syntax open here (2499 generic arguments, 1 type, 1 item)";

fn repeat(s: &str, n: usize) -> String {
    s.repeat(n)
}

/// A crate whose annotated impl method returns `body` (a `u8`).
fn crate_with_body(prelude: &str, body: &str) -> String {
    format!(
        "#![allow(unused)]\nuse tamblet::tamblet;\n{prelude}\n#[tamblet]\npub trait T {{ async fn f(&self, x: u8) -> u8; }}\n\
         pub struct S {{ pub a: u8 }}\n#[tamblet]\nimpl T for S {{ async fn f(&self, x: u8) -> u8 {{ {body} }} }}\n"
    )
}

struct Case {
    name: &'static str,
    source: String,
    /// The one error expected, or None when the crate must compile.
    error: Option<&'static str>,
}

fn nested(open: &str, inner: &str, close: &str, depth: usize) -> String {
    format!("{}{inner}{}", repeat(open, depth), repeat(close, depth))
}

fn cases() -> Vec<Case> {
    let body = |text: String| crate_with_body("", &text);
    let parens = |d| body(format!("let _ = {}; x", nested("(", "self.a", ")", d)));
    let blocks = |d| body(nested("{", "self.a", "}", d));
    let arms = |d| body(nested("match x { _ => ", "self.a", " }", d));
    let items = |d| body(format!("{} x", nested("{ fn g() ", "{}", " }", d)));
    let conditions = |d| body(nested("if x > 0 { ", "self.a", " } else { x }", d));
    let macros = "macro_rules! m { ($($t:tt)*) => { 0u8 } }";
    let mut tokens = String::new();
    for i in 0..50_000 {
        tokens += if i % 5 == 0 { "self.a " } else { "[x] " };
    }
    let elements: Vec<String> = (0..100_000).map(|i| if i % 3 == 0 { "self.a".into() } else { format!("{}u8", i % 256) }).collect();
    let mut many = String::from("#![allow(unused)]\nuse tamblet::tamblet;\n#[tamblet]\npub trait Many {\n");
    for i in 0..2000 {
        many += &format!("    async fn m{i}(&self, x: &u8) -> u8;\n    async fn d{i}(&self) -> u8 {{ {i}u16 as u8 }}\n");
    }
    many += "}\npub struct S(u8);\n#[tamblet]\nimpl Many for S {\n";
    for i in 0..2000 {
        many += &format!("    async fn m{i}(&self, x: &u8) -> u8 {{ self.0 + *x }}\n");
    }
    many += "}\n";
    let sum = |n: usize| vec!["x"; n].join(" + ");
    let conjunction = |n: usize| format!("let b = x > 0; let _ = {}; x", vec!["b"; n].join(" && "));
    let methods = |n: usize| format!("x{}", repeat(".clone()", n - 1));
    let prefix = |n: usize| format!("{}x", repeat("!", n));
    let else_if = |n: usize| {
        let links: String = (0..n).map(|i| format!("if x == {} {{ {} }} else ", i % 200, i % 200)).collect();
        format!("{links}{{ x }}")
    };
    let closures = |d| body(nested("(|| ", "x", ")()", d));
    let mixed = |b, p| body(nested("{", &nested("(", "x", ")", p), "}", b));
    let patterns = |d| body(format!("match x {{ {} => 0, _ => x }}", nested("(", "0", ")", d)));
    let groups = |d| crate_with_body(macros, &format!("m!{} + x", nested("(", "x", ")", d)));
    // Past the bound only the impl is annotated: its one error is the case's.
    let generics = |d, trait_attr: &str| {
        format!(
            "#![recursion_limit = \"100000\"]\n#![allow(unused)]\nuse tamblet::tamblet;\n{trait_attr}\npub trait T {{ async fn f(&self, y: {ty}) -> u8; }}\n\
             pub struct S;\n#[tamblet]\nimpl T for S {{ async fn f(&self, y: {ty}) -> u8 {{ 0 }} }}\n",
            ty = nested("Vec<", "u8", ">", d)
        )
    };
    let plain_sum = |n: usize| {
        format!(
            "#![allow(unused)]\nuse tamblet::tamblet;\n#[tamblet]\npub trait T {{ async fn f(&self) -> u8; fn plain(&self, x: u8) -> u8; }}\n\
             pub struct S;\n#[tamblet]\nimpl T for S {{ async fn f(&self) -> u8 {{ 0 }} fn plain(&self, x: u8) -> u8 {{ {} }} }}\n",
            sum(n)
        )
    };
    vec![
        // Each construct at its bound: rewritten, and rustc builds the result.
        // One level past: one error at the input.
        Case { name: "blocks at the bound", source: blocks(BLOCKS - 1), error: None },
        Case { name: "blocks past the bound", source: blocks(BLOCKS), error: Some(BLOCKS_PAST) },
        Case { name: "parentheses at the bound", source: parens(PARENTHESES), error: None },
        Case { name: "parentheses past the bound", source: parens(PARENTHESES + 1), error: Some(PARENTHESES_PAST) },
        Case { name: "closures at the bound", source: closures(571), error: None },
        Case { name: "closures past the bound", source: closures(572), error: Some(MIXED_PAST) },
        Case { name: "patterns at the bound", source: patterns(PATTERNS), error: None },
        Case { name: "patterns past the bound", source: patterns(PATTERNS + 1), error: Some(PATTERNS_PAST) },
        Case { name: "macro groups at the bound", source: groups(MACRO_GROUPS), error: None },
        Case { name: "macro groups past the bound", source: groups(MACRO_GROUPS + 1), error: Some(MACRO_GROUPS_PAST) },
        Case { name: "generic types at the bound", source: generics(GENERIC_TYPES, "#[tamblet]"), error: None },
        Case { name: "generic types past the bound", source: generics(GENERIC_TYPES + 1, ""), error: Some(GENERIC_TYPES_PAST) },
        // Constructs nested into each other share the stack: half the
        // blocks and nearly all the parentheses left build; a few more
        // parentheses, still within what rustc parses as written, are one error.
        Case { name: "half the blocks around parentheses", source: mixed(BLOCKS / 2 + 20, 550), error: None },
        Case { name: "half the blocks around more parentheses", source: mixed(BLOCKS / 2 + 20, 578), error: Some(MIXED_PAST) },
        Case { name: "match arms at the bound", source: arms(340), error: None },
        Case { name: "items in blocks at the bound", source: items(340), error: None },
        Case { name: "if-else at the bound", source: conditions(225), error: None },
        // Chains as long as the grammar reads them, and one link more.
        Case { name: "a sum at the bound", source: body(sum(CHAIN)), error: None },
        Case { name: "a sum past the bound", source: body(sum(CHAIN + 1)), error: Some(OPERATORS_PAST) },
        Case { name: "a conjunction at the bound", source: body(conjunction(CHAIN)), error: None },
        Case { name: "a conjunction past the bound", source: body(conjunction(CHAIN + 1)), error: Some(OPERATORS_PAST) },
        Case { name: "a method chain at the bound", source: body(methods(CHAIN)), error: None },
        Case { name: "a method chain past the bound", source: body(methods(CHAIN + 1)), error: Some(METHODS_PAST) },
        Case { name: "prefix operators at the bound", source: body(prefix(CHAIN)), error: None },
        Case { name: "prefix operators past the bound", source: body(prefix(CHAIN + 1)), error: Some(PREFIX_PAST) },
        Case { name: "an else-if chain at the bound", source: body(else_if(ELSE_IF)), error: None },
        Case { name: "an else-if chain past the bound", source: body(else_if(ELSE_IF + 1)), error: Some(ELSE_IF_PAST) },
        // A method that is not rewritten meets only the grammar's bounds.
        Case { name: "a plain method's 2000-term sum", source: plain_sum(2000), error: None },
        Case { name: "a plain method's sum at the bound", source: plain_sum(CHAIN), error: None },
        // As deep as rustc's parser takes it, where the rewritten method
        // would have been too deep for rustc.
        Case { name: "blocks rustc only just parses", source: blocks(780), error: Some(BLOCKS_PAST) },
        Case { name: "parentheses rustc only just parses", source: parens(1185), error: Some(PARENTHESES_PAST) },
        Case { name: "match arms rustc only just parses", source: arms(855), error: Some(MATCHES_PAST) },
        Case { name: "items rustc only just parses", source: items(570), error: Some(MIXED_PAST) },
        // Past the grammar's bound, still legal to rustc.
        Case {
            name: "generic types past the grammar's bound",
            source: format!(
                "#![allow(unused)]\nuse tamblet::tamblet;\npub struct V<X>(X);\n#[tamblet]\npub trait Deep {{ fn f(&self) -> {}; }}\n",
                nested("V<", "u8", ">", 3000)
            ),
            error: Some(GRAMMAR_BOUND),
        },
        // Large: one huge method, a huge macro call, deep macro arguments,
        // thousands of methods.
        Case { name: "a method of 100 000 array elements", source: body(format!("let v = [{}]; v[x as usize]", elements.join(", "))), error: None },
        Case { name: "a macro call of 100 000 tokens", source: crate_with_body(macros, &format!("m!({tokens}) + x")), error: None },
        Case { name: "macro arguments 5000 groups deep", source: crate_with_body(macros, &format!("m!{} + x", nested("(", "self", ")", 5000))), error: None },
        Case { name: "a trait and an impl of 6000 methods", source: many, error: None },
    ]
}

/// Whether the errors are exactly the one wanted (`want` ending in `…`: a
/// message that starts with the rest).
fn matches(messages: &[&str], want: &str) -> bool {
    match (messages, want.strip_suffix('…')) {
        ([one], Some(prefix)) => one.starts_with(prefix),
        ([one], None) => *one == want,
        _ => false,
    }
}

/// Compiles one case and says what is wrong with the outcome, if anything.
fn check(case: &Case, dir: &Path, library: &Path, rustc: &Path) -> Result<(), String> {
    let stem: String = case.name.chars().map(|c| if c.is_ascii_alphanumeric() { c } else { '_' }).collect();
    let file = format!("{stem}.rs");
    fs::write(dir.join(&file), &case.source).map_err(|e| format!("cannot write the crate: {e}"))?;
    let output = Command::new(rustc)
        .current_dir(dir)
        .args(["--edition", "2021", "--crate-type", "lib", "--emit=metadata", "--error-format=short"])
        .arg("--crate-name")
        .arg(&stem)
        .arg("--extern")
        .arg(format!("tamblet={}", library.display()))
        .arg(&file)
        .output()
        .map_err(|e| format!("cannot run {}: {e}", rustc.display()))?;
    let stderr = String::from_utf8_lossy(&output.stderr);
    let tail: String = stderr.chars().rev().take(2000).collect::<Vec<_>>().into_iter().rev().collect();
    // Killed by a signal, or ended by a panic (exit code 101): not on its own.
    match output.status.code() {
        Some(0) | Some(1) => {}
        other => return Err(format!("rustc ended with {other:?} (status {}):\n{tail}", output.status)),
    }
    for fatal in ["internal compiler error", "overflowed its stack", "SIGSEGV", "panicked"] {
        if stderr.contains(fatal) {
            return Err(format!("rustc reports `{fatal}`:\n{tail}"));
        }
    }
    let errors = reported_errors(&stderr, &file);
    // Errors without a place in the crate (other than the closing summary).
    let unplaced = stderr.lines().filter(|l| l.starts_with("error") && !l.starts_with("error: aborting")).count();
    let messages: Vec<&str> = errors.iter().map(|d| d.message.as_str()).collect();
    match case.error {
        None if output.status.success() && errors.is_empty() => Ok(()),
        None => Err(format!("expected the crate to compile; rustc said:\n{tail}")),
        Some(want) if matches(&messages, want) && unplaced == 0 && !output.status.success() => Ok(()),
        Some(want) => Err(format!("expected exactly the error `{want}`, got {messages:?}; rustc said:\n{tail}")),
    }
}

#[test]
fn pathological_items_compile_or_fail_with_one_error() {
    let library = macro_library();
    let rustc = rustc();
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("pathological-input");
    fs::create_dir_all(&dir).expect("create the crate directory");
    let cases = cases();
    let failures: Vec<String> = thread::scope(|scope| {
        let handles: Vec<_> = cases
            .iter()
            .map(|case| {
                let (dir, library, rustc) = (&dir, &library, &rustc);
                scope.spawn(move || check(case, dir, library, rustc).err().map(|e| format!("{}: {e}", case.name)))
            })
            .collect();
        handles.into_iter().filter_map(|h| h.join().expect("case thread")).collect()
    });
    assert!(failures.is_empty(), "{} of {} cases failed:\n\n{}", failures.len(), cases.len(), failures.join("\n\n"));
}
