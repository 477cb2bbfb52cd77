//! Running the real compiler on test crates: the macro library that cargo
//! built for this test run, the rustc that loads it, the errors of its
//! short output format and its JSON diagnostics.

#![allow(dead_code)]

use std::env;
use std::fs;
use std::path::{Path, PathBuf};

pub mod json;

#[derive(Debug, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Diagnostic {
    pub line: usize,
    pub column: usize,
    pub message: String,
}

impl std::fmt::Display for Diagnostic {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        write!(f, "{}:{}: {}", self.line, self.column, self.message)
    }
}

/// Errors of rustc's `--error-format=short` output that belong to `file`:
/// `file:line:col: error[CODE]: message`.
pub fn reported_errors(stderr: &str, file: &str) -> Vec<Diagnostic> {
    reported(stderr, file, "error")
}

/// The same for `level` (`error` or `warning`).
pub fn reported(stderr: &str, file: &str, level: &str) -> Vec<Diagnostic> {
    let mut found = Vec::new();
    for line in stderr.lines() {
        let Some(rest) = line.strip_prefix(file).and_then(|r| r.strip_prefix(':')) else { continue };
        let mut parts = rest.splitn(3, ':');
        let (Some(l), Some(c), Some(tail)) = (parts.next(), parts.next(), parts.next()) else { continue };
        let (Ok(line_number), Ok(column)) = (l.parse(), c.parse()) else { continue };
        let tail = tail.trim_start();
        let Some(after) = tail.strip_prefix(level) else { continue };
        // Skip an error code such as `[E0308]`.
        let after = match after.strip_prefix('[') {
            Some(code) => code.split_once(']').map_or("", |(_, m)| m),
            None => after,
        };
        let Some(message) = after.strip_prefix(':') else { continue };
        found.push(Diagnostic { line: line_number, column, message: message.trim().to_string() });
    }
    found
}

/// The proc-macro library that cargo built for this test run: the newest
/// `libtamblet-*.so` (or the platform's equivalent) next to this test binary.
pub fn macro_library() -> PathBuf {
    let exe = env::current_exe().expect("path of the test binary");
    let deps = exe.parent().expect("directory of the test binary");
    let prefix = format!("{}tamblet-", env::consts::DLL_PREFIX);
    let suffix = env::consts::DLL_SUFFIX;
    let mut candidates: Vec<(std::time::SystemTime, PathBuf)> = fs::read_dir(deps)
        .expect("read the deps directory")
        .filter_map(|e| e.ok())
        .map(|e| e.path())
        .filter(|p| {
            p.file_name()
                .and_then(|n| n.to_str())
                .map_or(false, |n| n.starts_with(&prefix) && n.ends_with(suffix))
        })
        .filter_map(|p| Some((fs::metadata(&p).ok()?.modified().ok()?, p)))
        .collect();
    candidates.sort();
    candidates
        .pop()
        .map(|(_, p)| p)
        .unwrap_or_else(|| panic!("no {prefix}*{suffix} in {}", deps.display()))
}

/// The rustc of the toolchain that runs this test (the macro library only loads
/// into the compiler that built it).
pub fn rustc() -> PathBuf {
    if let Some(rustc) = env::var_os("RUSTC") {
        return rustc.into();
    }
    if let Some(cargo) = env::var_os("CARGO") {
        let sibling = Path::new(&cargo).with_file_name(format!("rustc{}", env::consts::EXE_SUFFIX));
        if sibling.is_file() {
            return sibling;
        }
    }
    "rustc".into()
}
