//! Pathological items through the real compiler: an annotated impl whose
//! method nests at the attribute's bounds, past them, and as deep as rustc's
//! own parser survives; a huge method; a macro call of 100 000 tokens; a
//! trait of thousands of methods. Each crate must compile, or fail with
//! exactly the one error the attribute gives, and rustc must end on its own:
//! no signal, no internal compiler error, no stack overflow.
//!
//! The depths come from the attribute's limits (700 levels of syntax in a
//! rewritten method, 2000 in the grammar) and from what rustc 1.95 survives on
//! an 8 MiB main thread (about 780 nested blocks, 1180 parentheses, 850
//! match arms, 5400 unary operators, 4100 generic types in a signature).
//! Without the rewriting's bound, a body
//! of 778 to 782 nested blocks, legal to rustc, overflowed rustc's stack when
//! it parsed the rewritten method.

mod rustc_support;

use std::fs;
use std::path::Path;
use std::process::Command;
use std::thread;

use rustc_support::{macro_library, reported_errors, rustc};

const REWRITE_BOUND: &str = "nesting too deep: more than 700 levels in an `async fn` that the attribute rewrites";
const GRAMMAR_BOUND: &str = "nesting too deep: more than 2000 levels";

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
    vec![
        // At the rewriting's bound: rewritten, and rustc parses the result.
        Case { name: "parentheses at the bound", source: parens(690), error: None },
        Case { name: "blocks at the bound", source: blocks(225), error: None },
        Case { name: "match arms at the bound", source: arms(340), error: None },
        Case { name: "items in blocks at the bound", source: items(340), error: None },
        Case { name: "if-else at the bound", source: conditions(225), error: None },
        // Past it: one error at the input.
        Case { name: "parentheses past the bound", source: parens(720), error: Some(REWRITE_BOUND) },
        Case { name: "blocks past the bound", source: blocks(240), error: Some(REWRITE_BOUND) },
        // As deep as rustc's parser takes it, where the rewritten method
        // would have been too deep for rustc.
        Case { name: "blocks rustc only just parses", source: blocks(780), error: Some(REWRITE_BOUND) },
        Case { name: "parentheses rustc only just parses", source: parens(1185), error: Some(REWRITE_BOUND) },
        Case { name: "match arms rustc only just parses", source: arms(855), error: Some(REWRITE_BOUND) },
        Case { name: "items rustc only just parses", source: items(570), error: Some(REWRITE_BOUND) },
        // Past the grammar's bound, still legal to rustc.
        Case {
            name: "unary operators past the grammar's bound",
            source: body(format!("{}x", repeat("!", 5000))),
            error: Some(GRAMMAR_BOUND),
        },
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
        Some(want) if messages == [want] && unplaced == 0 && !output.status.success() => Ok(()),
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
