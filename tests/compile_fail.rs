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

fn check_fixture(root: &Path, fixture: &Path, library: &Path, rustc: &Path, out_dir: &Path) -> Result<(), String> {
    let source = fs::read_to_string(root.join(fixture)).map_err(|e| format!("cannot read: {e}"))?;
    let mut expected = expected_errors(&source)?;
    if expected.is_empty() {
        return Err("no `//~ ERROR` marker: a compile-fail fixture must expect an error".into());
    }
    let name = fixture.file_stem().and_then(|s| s.to_str()).unwrap_or("fixture");
    let file = fixture.to_str().ok_or("fixture path is not UTF-8")?;
    let output = Command::new(rustc)
        .current_dir(root)
        .args(["--edition", "2021", "--crate-type", "lib", "--emit=metadata", "--error-format=short"])
        .arg("--crate-name")
        .arg(name)
        .arg("--out-dir")
        .arg(out_dir)
        .arg("--extern")
        .arg(format!("tamblet={}", library.display()))
        .arg(file)
        .output()
        .map_err(|e| format!("cannot run {}: {e}", rustc.display()))?;
    let stderr = String::from_utf8_lossy(&output.stderr);
    let mut reported = reported_errors(&stderr, file);
    expected.sort();
    reported.sort();
    if output.status.success() {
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
