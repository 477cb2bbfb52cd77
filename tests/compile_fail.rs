//! Compiles every fixture of tests/compile-fail/ with the freshly built macro
//! and checks that rustc reports exactly the errors written in the fixture.
//!
//! An expected error is a marker comment on the line it is reported at:
//!
//! ```text
//! #[tamblet(?Sync)] //~ ERROR 1 expected #[tamblet] or #[tamblet(?Send)]
//! ```
//!
//! `//~ ERROR <column> <message>`: the error's 1-based column and its message
//! exactly as rustc's short format shows it, without the error code
//! (`mismatched types: expected `u8`, found `&str``). `//~^ ERROR …` refers to
//! the line above (one `^` per line). Every error rustc reports must have a
//! marker and every marker an error. A new case is just a new file.
//!
//! Where a fixture pins more of an error than its message and place, three
//! more markers say where the rest stands, and a fixture with one marker of a
//! kind must have them all: every item of that kind in the fixture then needs
//! its marker. (A warning is pinned by denying its lint.)
//!
//! - `//~ LABEL <column> <label>`: a secondary label of an error (the primary
//!   one is part of the message);
//! - `//~ NOTE <column> <message>` and `//~ HELP <column> <message>`: a note
//!   or help with a span in the fixture, at its first span.
//!
//! The "Common errors" section of the crate docs (host/doc.md) quotes rustc's
//! output for some of these fixtures: each quote is a `text` block preceded by
//! `<!-- fixture: NAME.rs -->`, and must be the start of one of the errors that
//! rustc prints for that fixture, with the fixture's path shown as
//! `src/lib.rs` and its `//~` markers left out.

mod rustc_support;

use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::thread;

use rustc_support::json::Json;
use rustc_support::{macro_library, reported, rustc, Diagnostic};

/// What a marker pins.
#[derive(Clone, Copy, Debug, PartialEq, Eq, PartialOrd, Ord)]
enum Kind {
    Error,
    Label,
    Note,
    Help,
}

const KINDS: [(Kind, &str); 4] =
    [(Kind::Error, "ERROR"), (Kind::Label, "LABEL"), (Kind::Note, "NOTE"), (Kind::Help, "HELP")];

fn kind_name(kind: Kind) -> &'static str {
    KINDS.iter().find(|(k, _)| *k == kind).map_or("?", |(_, name)| name)
}

fn expected_markers(source: &str) -> Result<Vec<(Kind, Diagnostic)>, String> {
    let mut expected = Vec::new();
    for (index, line) in source.lines().enumerate() {
        let Some(at) = line.find("//~") else { continue };
        let marker = &line[at + 3..];
        let carets = marker.chars().take_while(|&c| c == '^').count();
        let rest = marker[carets..].trim_start();
        let Some((kind, rest)) =
            KINDS.iter().find_map(|&(kind, name)| Some((kind, rest.strip_prefix(name)?.strip_prefix(' ')?)))
        else {
            return Err(format!(
                "line {}: a marker must read `//~ ERROR <column> <message>` (or LABEL, NOTE, HELP)",
                index + 1
            ));
        };
        let (column, message) = rest.trim_start().split_once(' ').unwrap_or((rest, ""));
        let column = column
            .parse()
            .map_err(|_| format!("line {}: `{column}` is not a column number", index + 1))?;
        let line_number = (index + 1)
            .checked_sub(carets)
            .filter(|&n| n >= 1)
            .ok_or_else(|| format!("line {}: the marker points above the file", index + 1))?;
        expected.push((kind, Diagnostic { line: line_number, column, message: message.trim().to_string() }));
    }
    Ok(expected)
}

/// Where a span of rustc's JSON starts, if it is in `file`.
fn span_start(span: &Json, file: &str) -> Option<(usize, usize)> {
    if span.get("file_name").as_str() != Some(file) {
        return None;
    }
    Some((span.get("line_start").as_usize()?, span.get("column_start").as_usize()?))
}

/// Everything a marker can pin, from rustc's `--error-format=json
/// --json=diagnostic-short` output: errors as the short format renders them,
/// and their secondary labels, notes and helps
/// that have a span in `file`.
fn reported_markers(stderr: &str, file: &str) -> Result<Vec<(Kind, Diagnostic)>, String> {
    let mut found = Vec::new();
    for line in stderr.lines().filter(|l| l.starts_with('{')) {
        let diagnostic = Json::parse(line).map_err(|e| format!("rustc's JSON: {e}"))?;
        let level = diagnostic.get("level").as_str();
        if level != Some("error") {
            continue;
        }
        let rendered = diagnostic.get("rendered").as_str().unwrap_or("");
        found.extend(reported(rendered, file, "error").into_iter().map(|d| (Kind::Error, d)));
        for span in diagnostic.get("spans").items() {
            let Some(label) = span.get("label").as_str() else { continue };
            if span.get("is_primary").as_bool() {
                continue;
            }
            if let Some((line, column)) = span_start(span, file) {
                found.push((Kind::Label, Diagnostic { line, column, message: label.to_string() }));
            }
        }
        for child in diagnostic.get("children").items() {
            let kind = match child.get("level").as_str() {
                Some("note") => Kind::Note,
                Some("help") => Kind::Help,
                _ => continue,
            };
            let Some((line, column)) = child.get("spans").items().iter().find_map(|s| span_start(s, file)) else {
                continue;
            };
            let message = child.get("message").as_str().unwrap_or("").to_string();
            found.push((kind, Diagnostic { line, column, message }));
        }
    }
    Ok(found)
}

/// Compiles one fixture (a path relative to `root`) as a library crate and
/// returns whether rustc succeeded and its stderr.
fn compile(
    root: &Path,
    fixture: &Path,
    error_format: &[&str],
    library: &Path,
    rustc: &Path,
    out_dir: &Path,
) -> Result<(bool, String), String> {
    let name = fixture.file_stem().and_then(|s| s.to_str()).unwrap_or("fixture");
    let file = fixture.to_str().ok_or("fixture path is not UTF-8")?;
    let output = Command::new(rustc)
        .current_dir(root)
        .args(["--edition", "2021", "--crate-type", "lib", "--emit=metadata"])
        .args(error_format)
        .arg("--crate-name")
        .arg(name)
        .arg("--out-dir")
        .arg(out_dir)
        .arg("--extern")
        .arg(format!("tamblet={}", library.display()))
        .arg(file)
        .output()
        .map_err(|e| format!("cannot run {}: {e}", rustc.display()))?;
    Ok((output.status.success(), String::from_utf8_lossy(&output.stderr).into_owned()))
}

fn check_fixture(root: &Path, fixture: &Path, library: &Path, rustc: &Path, out_dir: &Path) -> Result<(), String> {
    let source = fs::read_to_string(root.join(fixture)).map_err(|e| format!("cannot read: {e}"))?;
    let mut expected = expected_markers(&source)?;
    if !expected.iter().any(|(k, _)| *k == Kind::Error) {
        return Err("no `//~ ERROR` marker: a compile-fail fixture must expect an error".into());
    }
    let file = fixture.to_str().ok_or("fixture path is not UTF-8")?;
    let json = ["--error-format=json", "--json=diagnostic-short"];
    let (success, stderr) = compile(root, fixture, &json, library, rustc, out_dir)?;
    // Errors are always checked; the other kinds where the fixture pins one.
    let pinned = |kind: Kind| kind == Kind::Error || expected.iter().any(|(k, _)| *k == kind);
    let mut reported: Vec<(Kind, Diagnostic)> =
        reported_markers(&stderr, file)?.into_iter().filter(|(k, _)| pinned(*k)).collect();
    expected.sort();
    reported.sort();
    if success {
        return Err(format!("compiled without errors, expected:\n{}", list(&expected)));
    }
    if expected != reported {
        let rendered: String = stderr
            .lines()
            .filter_map(|l| Json::parse(l).ok())
            .filter_map(|d| d.get("rendered").as_str().map(str::to_string))
            .collect();
        return Err(format!(
            "expected:\n{}\nreported:\n{}\nrustc said:\n{rendered}",
            list(&expected),
            list(&reported)
        ));
    }
    Ok(())
}

/// A quote of rustc's output in the "Common errors" section of the crate docs.
#[derive(Debug, PartialEq)]
struct Quote {
    fixture: String,
    /// The line of host/doc.md the quote's block opens at.
    doc_line: usize,
    lines: Vec<String>,
}

/// The quotes of the `# Common errors` section of the crate docs. A `text`
/// block there that starts with an error and has no fixture, and a fixture
/// comment without a block after it, are errors: nothing quoted goes
/// unchecked.
fn common_error_quotes(doc: &str) -> Result<Vec<Quote>, String> {
    let mut quotes = Vec::new();
    let (mut section_found, mut in_section, mut in_block) = (false, false, false);
    let mut fixture: Option<(String, usize)> = None;
    let mut quote: Option<Quote> = None;
    let mut unquoted_block: Option<usize> = None;
    for (index, line) in doc.lines().enumerate() {
        let number = index + 1;
        let trimmed = line.trim();
        if trimmed.starts_with("```") {
            in_block = !in_block;
            if !in_block {
                quotes.extend(quote.take());
                unquoted_block = None;
            } else if in_section {
                match fixture.take() {
                    Some((name, _)) if trimmed == "```text" => {
                        quote = Some(Quote { fixture: name, doc_line: number, lines: Vec::new() })
                    }
                    Some((name, _)) => return Err(format!("line {number}: the quote of {name} must be a `text` block")),
                    None => unquoted_block = Some(number),
                }
            }
            continue;
        }
        if in_block {
            if let Some(quote) = quote.as_mut() {
                quote.lines.push(line.trim_end().to_string());
            } else if let Some(at) = unquoted_block.take() {
                if trimmed.starts_with("error") {
                    return Err(format!("line {at}: a quoted error needs a `<!-- fixture: NAME.rs -->` line before it"));
                }
            }
            continue;
        }
        if let Some(heading) = line.strip_prefix("# ") {
            in_section = heading.trim() == "Common errors";
            section_found |= in_section;
        }
        if let Some((name, at)) = &fixture {
            if !trimmed.is_empty() {
                return Err(format!("line {at}: no `text` block follows the fixture comment of {name}"));
            }
        }
        if !in_section {
            continue;
        }
        if let Some(name) = trimmed.strip_prefix("<!-- fixture:").and_then(|r| r.strip_suffix("-->")) {
            fixture = Some((name.trim().to_string(), number));
        }
    }
    if let Some((name, at)) = fixture {
        return Err(format!("line {at}: no `text` block follows the fixture comment of {name}"));
    }
    if !section_found {
        return Err("no `# Common errors` section".into());
    }
    if quotes.is_empty() {
        return Err("no quote in the `# Common errors` section".into());
    }
    Ok(quotes)
}

/// The errors of rustc's human-readable output, each as its lines, the way a
/// user's crate would show them: `file` reads `src/lib.rs` and the `//~`
/// markers on quoted source lines are left out. Warnings are skipped.
fn rendered_errors(stderr: &str, file: &str) -> Vec<Vec<String>> {
    let mut errors = Vec::new();
    let mut current: Option<Vec<String>> = None;
    let mut skipping = false;
    for line in stderr.lines() {
        if line.trim().is_empty() {
            errors.extend(current.take());
            skipping = false;
            continue;
        }
        if current.is_none() && !skipping {
            skipping = !line.starts_with("error");
        }
        if skipping {
            continue;
        }
        let line = line.replace(file, "src/lib.rs");
        let line = line.find("//~").map_or(line.as_str(), |at| &line[..at]).trim_end().to_string();
        current.get_or_insert_with(Vec::new).push(line);
    }
    errors.extend(current);
    errors
}

/// A quote must be the first lines of one of the errors rustc printed, found
/// by its message and location.
fn check_quote(quote: &Quote, errors: &[Vec<String>]) -> Result<(), String> {
    if quote.lines.len() < 2 {
        return Err("a quote needs at least the error's message and its `-->` line".into());
    }
    let Some(error) = errors.iter().find(|e| e.len() >= 2 && e[..2] == quote.lines[..2]) else {
        let all: Vec<String> = errors.iter().map(|e| e.join("\n")).collect();
        return Err(format!("rustc reports no such error; it printed:\n{}", all.join("\n\n")));
    };
    if error.len() < quote.lines.len() || error[..quote.lines.len()] != quote.lines[..] {
        return Err(format!("the quote differs from what rustc prints:\n{}", error.join("\n")));
    }
    Ok(())
}

#[test]
fn common_errors_in_the_docs_are_what_rustc_prints() {
    let root = Path::new(env!("CARGO_MANIFEST_DIR"));
    let doc = fs::read_to_string(root.join("host").join("doc.md")).expect("read host/doc.md");
    let quotes = common_error_quotes(&doc).unwrap_or_else(|e| panic!("host/doc.md: {e}"));
    let mut fixtures: Vec<&str> = quotes.iter().map(|q| q.fixture.as_str()).collect();
    fixtures.sort_unstable();
    fixtures.dedup();

    let library = macro_library();
    let rustc = rustc();
    let out_dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("compile-fail-docs");
    fs::create_dir_all(&out_dir).expect("create the output directory");
    let human = ["--error-format=human", "--color=never", "--diagnostic-width=1000"];
    let failures: Vec<String> = thread::scope(|scope| {
        let handles: Vec<_> = fixtures
            .iter()
            .map(|&name| {
                let (quotes, library, rustc, out_dir) = (&quotes, &library, &rustc, &out_dir);
                scope.spawn(move || {
                    let fixture = Path::new("tests").join("compile-fail").join(name);
                    let file = fixture.to_string_lossy().into_owned();
                    let errors = compile(root, &fixture, &human, library, rustc, out_dir)
                        .map(|(_, stderr)| rendered_errors(&stderr, &file));
                    quotes
                        .iter()
                        .filter(|quote| quote.fixture == name)
                        .filter_map(|quote| {
                            let checked = errors.as_ref().map_err(String::clone).and_then(|e| check_quote(quote, e));
                            checked.err().map(|e| format!("host/doc.md:{}: the quote of {name}: {e}", quote.doc_line))
                        })
                        .collect::<Vec<_>>()
                })
            })
            .collect();
        handles.into_iter().flat_map(|h| h.join().expect("fixture thread")).collect()
    });
    assert!(failures.is_empty(), "{}", failures.join("\n\n"));
}

#[test]
fn common_error_quotes_and_rendered_errors_are_read() {
    let doc = "# Intro\n<!-- fixture: ignored.rs -->\n```text\nerror: outside\n```\n\
               # Common errors\n```\n# fn hidden() {}\n```\n## One\n<!-- fixture: a.rs -->\n\n\
               ```text\nerror[E1]: first\n --> src/lib.rs:1:1  \n```\n# Next\n```text\nerror: elsewhere\n```\n";
    assert_eq!(
        common_error_quotes(doc).unwrap(),
        vec![Quote {
            fixture: "a.rs".into(),
            doc_line: 13,
            lines: vec!["error[E1]: first".into(), " --> src/lib.rs:1:1".into()],
        }]
    );
    let faults = [
        "# Common errors\n```text\nerror: unchecked\n```\n",
        "# Common errors\n<!-- fixture: a.rs -->\ntext\n```text\nerror: x\n```\n",
        "# Common errors\n<!-- fixture: a.rs -->\n```rust\nfn f() {}\n```\n",
        "# Common errors\n<!-- fixture: a.rs -->\n",
        "# Common errors\nno quote\n",
        "# Other\n<!-- fixture: a.rs -->\n```text\nerror: x\n```\n",
    ];
    for doc in faults {
        assert!(common_error_quotes(doc).is_err(), "accepted:\n{doc}");
    }

    let stderr = "warning: unused\n --> tests/f.rs:1:1\n\n\
                  error[E1]: first\n --> tests/f.rs:2:5\n  |\n2 | fn f() {} //~ ERROR 5 first\n\n\
                  error: aborting due to 1 previous error\n";
    let errors = rendered_errors(stderr, "tests/f.rs");
    assert_eq!(
        errors,
        vec![
            vec!["error[E1]: first", " --> src/lib.rs:2:5", "  |", "2 | fn f() {}"],
            vec!["error: aborting due to 1 previous error"],
        ]
    );
    let quote = |lines: &[&str]| Quote {
        fixture: "f.rs".into(),
        doc_line: 1,
        lines: lines.iter().map(|l| l.to_string()).collect(),
    };
    assert!(check_quote(&quote(&["error[E1]: first", " --> src/lib.rs:2:5", "  |"]), &errors).is_ok());
    assert!(check_quote(&quote(&["error[E1]: first", " --> src/lib.rs:2:5", "  | changed"]), &errors).is_err());
    assert!(check_quote(&quote(&["error[E1]: first", " --> src/lib.rs:3:5"]), &errors).is_err());
    assert!(check_quote(&quote(&["error[E1]: first"]), &errors).is_err());
}

fn list(markers: &[(Kind, Diagnostic)]) -> String {
    if markers.is_empty() {
        return "  (none)".into();
    }
    markers.iter().map(|(k, d)| format!("  {} {d}", kind_name(*k))).collect::<Vec<_>>().join("\n")
}

#[test]
fn compile_fail_fixtures() {
    let root = Path::new(env!("CARGO_MANIFEST_DIR"));
    let dir = root.join("tests").join("compile-fail");
    let mut fixtures: Vec<PathBuf> = fs::read_dir(&dir)
        .expect("read tests/compile-fail")
        .filter_map(|e| e.ok().map(|e| e.path()))
        .filter(|p| p.extension().map_or(false, |e| e == "rs"))
        .collect();
    fixtures.sort();
    assert!(!fixtures.is_empty(), "no fixtures in {}", dir.display());

    let library = macro_library();
    let rustc = rustc();
    let out_dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("compile-fail");
    fs::create_dir_all(&out_dir).expect("create the output directory");
    // rustc reports paths as given: relative to the crate root reads best.
    let relative: Vec<PathBuf> =
        fixtures.iter().map(|f| f.strip_prefix(root).unwrap_or(f).to_path_buf()).collect();

    let failures: Vec<String> = thread::scope(|scope| {
        let handles: Vec<_> = relative
            .iter()
            .map(|fixture| {
                let (library, rustc, out_dir) = (&library, &rustc, &out_dir);
                scope.spawn(move || {
                    check_fixture(root, fixture, library, rustc, out_dir)
                        .err()
                        .map(|e| format!("{}: {e}", fixture.display()))
                })
            })
            .collect();
        handles.into_iter().filter_map(|h| h.join().expect("fixture thread")).collect()
    });
    assert!(
        failures.is_empty(),
        "{} of {} fixtures failed:\n\n{}",
        failures.len(),
        fixtures.len(),
        failures.join("\n\n")
    );
}

#[test]
fn markers_and_short_format_are_read() {
    let d = |line, column, message: &str| Diagnostic { line, column, message: message.into() };
    let source = "a\n#[x] //~ ERROR 1 first message\nb //~^ ERROR 3 on the line above\n\
                  c //~ LABEL 2 unused\n//~^^ LABEL 4 a label\n//~ NOTE 1 a note\n//~ HELP 9 a help\n";
    assert_eq!(
        expected_markers(source).unwrap(),
        vec![
            (Kind::Error, d(2, 1, "first message")),
            (Kind::Error, d(2, 3, "on the line above")),
            (Kind::Label, d(4, 2, "unused")),
            (Kind::Label, d(3, 4, "a label")),
            (Kind::Note, d(6, 1, "a note")),
            (Kind::Help, d(7, 9, "a help")),
        ]
    );
    for bad in ["//~ ERROR x message", "//~^ ERROR 1 message", "//~ NOTES 1 x", "//~ LABEL", "//~ WARN 1 x"] {
        assert!(expected_markers(bad).is_err(), "accepted {bad:?}");
    }

    let stderr = "f.rs:4:1: error: expected #[tamblet] or #[tamblet(?Send)]\n\
                  f.rs:8:9: error[E0308]: mismatched types: expected `u8`, found `&str`\n\
                  f.rs:2:5: warning: unused import\n\
                  g.rs:1:1: error: elsewhere\n\
                  error: aborting due to 2 previous errors\n";
    assert_eq!(
        reported(stderr, "f.rs", "error"),
        vec![d(4, 1, "expected #[tamblet] or #[tamblet(?Send)]"), d(8, 9, "mismatched types: expected `u8`, found `&str`")]
    );
    assert_eq!(reported(stderr, "f.rs", "warning"), vec![d(2, 5, "unused import")]);
}

#[test]
fn json_diagnostics_are_read() {
    // Shaped as rustc writes them: a label elsewhere and one in another file,
    // a note with a span, a help without one, a warning (not pinned), the
    // closing summary.
    let span = |file: &str, line: usize, column: usize, primary: bool, label: &str| {
        let label = if label.is_empty() { "null".to_string() } else { format!("\"{label}\"") };
        format!(
            r#"{{"file_name":"{file}","line_start":{line},"column_start":{column},"is_primary":{primary},"label":{label}}}"#
        )
    };
    let error = format!(
        r#"{{"level":"error","rendered":"f.rs:3:9: error[E0515]: cannot return: returns\n","spans":[{},{},{}],"children":[{{"level":"note","message":"inferred here","spans":[{}]}},{{"level":"help","message":"no span","spans":[]}}]}}"#,
        span("f.rs", 3, 9, true, "returns"),
        span("f.rs", 2, 13, false, "borrowed here"),
        span("std.rs", 1, 1, false, "elsewhere"),
        span("f.rs", 1, 28, false, ""),
    );
    let warning = format!(
        r#"{{"level":"warning","rendered":"f.rs:5:1: warning: missing documentation for a method\n","spans":[{}],"children":[]}}"#,
        span("f.rs", 5, 1, true, "")
    );
    let summary = r#"{"level":"error","rendered":"error: aborting due to 1 previous error\n","spans":[],"children":[]}"#;
    let stderr = format!("{error}\n{warning}\n{summary}\nnot json\n");
    let d = |line, column, message: &str| Diagnostic { line, column, message: message.into() };
    assert_eq!(
        reported_markers(&stderr, "f.rs").unwrap(),
        vec![
            (Kind::Error, d(3, 9, "cannot return: returns")),
            (Kind::Label, d(2, 13, "borrowed here")),
            (Kind::Note, d(1, 28, "inferred here")),
        ]
    );
    assert!(reported_markers("{\"level\":", "f.rs").is_err());
}

#[test]
fn json_values_are_read() {
    let line = r#"{"level":"error","code":{"code":"E0515"},"spans":[{"line_start":3,"is_primary":true,"label":"a \"b\" \u00e9 \ud83d\ude00"}],"children":[],"x":-1.5e2,"n":null,"t":false}"#;
    let value = Json::parse(line).unwrap();
    assert_eq!(value.get("level").as_str(), Some("error"));
    assert_eq!(value.get("code").get("code").as_str(), Some("E0515"));
    let span = &value.get("spans").items()[0];
    assert_eq!(span.get("line_start").as_usize(), Some(3));
    assert!(span.get("is_primary").as_bool());
    assert_eq!(span.get("label").as_str(), Some("a \"b\" é 😀"));
    assert_eq!(value.get("x"), &Json::Number(-150.0));
    assert!(value.get("children").items().is_empty());
    assert_eq!(value.get("missing"), &Json::Null);
    let deep = "[".repeat(100);
    for bad in ["", "{", "[1,]", "{\"a\" 1}", "\"\\x\"", "\"\\ud800\"", "tru", "[1] 2", deep.as_str()] {
        assert!(Json::parse(bad).is_err(), "accepted {bad:?}");
    }
}
