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
//! marker and every marker an error; warnings are ignored. A new case is just a
//! new file.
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

use rustc_support::{macro_library, reported_errors, rustc, Diagnostic};

fn expected_errors(source: &str) -> Result<Vec<Diagnostic>, String> {
    let mut expected = Vec::new();
    for (index, line) in source.lines().enumerate() {
        let Some(at) = line.find("//~") else { continue };
        let marker = &line[at + 3..];
        let carets = marker.chars().take_while(|&c| c == '^').count();
        let rest = marker[carets..].trim_start();
        let Some(rest) = rest.strip_prefix("ERROR ") else {
            return Err(format!("line {}: a marker must read `//~ ERROR <column> <message>`", index + 1));
        };
        let (column, message) = rest.trim_start().split_once(' ').unwrap_or((rest, ""));
        let column = column
            .parse()
            .map_err(|_| format!("line {}: `{column}` is not a column number", index + 1))?;
        let line_number = (index + 1)
            .checked_sub(carets)
            .filter(|&n| n >= 1)
            .ok_or_else(|| format!("line {}: the marker points above the file", index + 1))?;
        expected.push(Diagnostic { line: line_number, column, message: message.trim().to_string() });
    }
    Ok(expected)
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
    let mut expected = expected_errors(&source)?;
    if expected.is_empty() {
        return Err("no `//~ ERROR` marker: a compile-fail fixture must expect an error".into());
    }
    let file = fixture.to_str().ok_or("fixture path is not UTF-8")?;
    let (success, stderr) = compile(root, fixture, &["--error-format=short"], library, rustc, out_dir)?;
    let mut reported = reported_errors(&stderr, file);
    expected.sort();
    reported.sort();
    if success {
        return Err(format!("compiled without errors, expected:\n{}", list(&expected)));
    }
    if expected != reported {
        return Err(format!(
            "expected errors:\n{}\nreported errors:\n{}\nrustc said:\n{stderr}",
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

fn list(diagnostics: &[Diagnostic]) -> String {
    if diagnostics.is_empty() {
        return "  (none)".into();
    }
    diagnostics.iter().map(|d| format!("  {d}")).collect::<Vec<_>>().join("\n")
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
    let source = "a\n#[x] //~ ERROR 1 first message\nb //~^ ERROR 3 on the line above\n";
    assert_eq!(
        expected_errors(source).unwrap(),
        vec![
            Diagnostic { line: 2, column: 1, message: "first message".into() },
            Diagnostic { line: 2, column: 3, message: "on the line above".into() },
        ]
    );
    assert!(expected_errors("//~ ERROR x message").is_err());
    assert!(expected_errors("//~^ ERROR 1 message").is_err());

    let stderr = "f.rs:4:1: error: expected #[tamblet] or #[tamblet(?Send)]\n\
                  f.rs:8:9: error[E0308]: mismatched types: expected `u8`, found `&str`\n\
                  f.rs:2:5: warning: unused import\n\
                  g.rs:1:1: error: elsewhere\n\
                  error: aborting due to 2 previous errors\n";
    assert_eq!(
        reported_errors(stderr, "f.rs"),
        vec![
            Diagnostic { line: 4, column: 1, message: "expected #[tamblet] or #[tamblet(?Send)]".into() },
            Diagnostic { line: 8, column: 9, message: "mismatched types: expected `u8`, found `&str`".into() },
        ]
    );
}
