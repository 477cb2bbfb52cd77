//! Builds the C++ core into a static library and links it with the C++ runtime.
//!
//! The sources are every `.cpp` file of `src/`, `syntax/` and `bridge/`: the same rule as
//! CMakeLists.txt, so the two builds always compile the same files.

use std::env;
use std::ffi::{OsStr, OsString};
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;

/// Cargo builds proc-macro crates (and their build scripts) at opt-level 0 even
/// under `--release`, so `OPT_LEVEL` would hand every user an unoptimised core.
/// The level is fixed here; docs/performance.md gives the measurements behind it.
/// `TAMBLET_CXX_OPT` overrides it (e.g. `-O0` while debugging the core).
const DEFAULT_OPT: &str = "-O1";

const SOURCE_DIRS: [&str; 3] = ["src", "syntax", "bridge"];
/// Translation units at most, however many cores there are (see unity_jobs).
const MAX_UNITS: usize = 8;
const WATCHED_DIRS: [&str; 4] = ["src", "syntax", "bridge", "include"];

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    for var in ["CXX", "CXXFLAGS", "AR", "TAMBLET_WERROR", "TAMBLET_CXX_OPT"] {
        println!("cargo:rerun-if-env-changed={var}");
    }

    let sources = watch_and_collect(&root);
    let cxx = env::var_os("CXX").unwrap_or_else(|| OsString::from("c++"));
    let flags = compile_flags(&root);

    let obj_dir = out_dir.join("obj");
    // Objects of deleted sources must not linger in the archive.
    let _ = fs::remove_dir_all(&obj_dir);
    fs::create_dir_all(&obj_dir).expect("create object directory");
    let jobs = unity_jobs(&sources, &obj_dir, workers(sources.len()));
    compile_all(&cxx, &flags, &jobs);

    let lib = out_dir.join("libtamblet_core.a");
    let _ = fs::remove_file(&lib);
    let ar = env::var_os("AR").unwrap_or_else(|| OsString::from("ar"));
    let mut archive = Command::new(&ar);
    archive.arg("crs").arg(&lib);
    for (_, obj) in &jobs {
        archive.arg(obj);
    }
    run(&mut archive, "archive the C++ core");

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=tamblet_core");
    println!("cargo:rustc-link-lib={}", cxx_runtime(&flags));
}

/// Registers every source and header (and their directories, so that new files
/// count too) with Cargo, and returns the sources to compile, in a stable order.
fn watch_and_collect(root: &Path) -> Vec<PathBuf> {
    println!("cargo:rerun-if-changed=build.rs");
    let mut sources = Vec::new();
    for dir in WATCHED_DIRS {
        let dir_path = root.join(dir);
        println!("cargo:rerun-if-changed={}", dir_path.display());
        let entries = match fs::read_dir(&dir_path) {
            Ok(entries) => entries,
            Err(_) => continue,
        };
        let mut files: Vec<PathBuf> = entries.filter_map(|e| e.ok().map(|e| e.path())).collect();
        files.sort();
        for file in files {
            if !file.is_file() {
                continue;
            }
            println!("cargo:rerun-if-changed={}", file.display());
            if SOURCE_DIRS.contains(&dir) && file.extension() == Some(OsStr::new("cpp")) {
                sources.push(file);
            }
        }
    }
    sources
}

fn compile_flags(root: &Path) -> Vec<OsString> {
    let mut flags: Vec<OsString> = ["-std=c++20", "-fPIC", "-Wall", "-Wextra"]
        .iter()
        .map(OsString::from)
        .collect();
    flags.push(env::var_os("TAMBLET_CXX_OPT").unwrap_or_else(|| OsString::from(DEFAULT_OPT)));
    if env::var_os("TAMBLET_WERROR").as_deref() == Some(OsStr::new("1")) {
        flags.push("-Werror".into());
    }
    flags.push(OsString::from("-I"));
    flags.push(root.as_os_str().to_owned());
    flags.push(OsString::from("-I"));
    flags.push(root.join("include").into_os_string());
    // The user's flags come last so that they win.
    if let Some(extra) = env::var_os("CXXFLAGS") {
        flags.extend(extra.to_string_lossy().split_whitespace().map(OsString::from));
    }
    flags
}

/// How many compilers to run at once: what Cargo allows, at most `MAX_UNITS`.
fn workers(sources: usize) -> usize {
    env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(1)
        .clamp(1, MAX_UNITS.min(sources.max(1)))
}

/// The sources in at most `units` translation units, each a generated file
/// that includes a run of the sources in order. Every compiler run parses the
/// standard headers again, and they cost as much as a few sources: one unit
/// per compiler that runs at once makes the clean build several times faster
/// than one unit per source. The runs are cut so that the largest unit is as
/// small as it can be, because the build waits for the slowest compiler.
/// (The sources are written so that any run of them can share a unit.)
fn unity_jobs(sources: &[PathBuf], obj_dir: &Path, units: usize) -> Vec<(PathBuf, PathBuf)> {
    let sizes: Vec<u64> = sources.iter().map(|s| fs::metadata(s).map(|m| m.len()).unwrap_or(1)).collect();
    let capacity = smallest_capacity(&sizes, units);
    let mut jobs = Vec::new();
    let (mut text, mut filled) = (String::new(), 0u64);
    for (i, (src, size)) in sources.iter().zip(&sizes).enumerate() {
        if filled > 0 && filled + size > capacity {
            close_unit(&mut text, obj_dir, &mut jobs);
            filled = 0;
        }
        text.push_str(&format!("#include \"{}\"\n", src.display().to_string().replace('\\', "/")));
        filled += size;
        if i + 1 == sources.len() {
            close_unit(&mut text, obj_dir, &mut jobs);
        }
    }
    jobs
}

/// The least size of the largest unit when `sizes`, in order, are cut into at
/// most `units` runs (a binary search over the size; a greedy fill checks one).
fn smallest_capacity(sizes: &[u64], units: usize) -> u64 {
    let runs_needed = |capacity: u64| {
        let (mut runs, mut filled) = (1usize, 0u64);
        for &size in sizes {
            if filled > 0 && filled + size > capacity {
                runs += 1;
                filled = 0;
            }
            filled += size;
        }
        runs
    };
    let (mut low, mut high) = (sizes.iter().copied().max().unwrap_or(0), sizes.iter().sum::<u64>());
    while low < high {
        let mid = low + (high - low) / 2;
        if runs_needed(mid) <= units.max(1) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    high
}

fn close_unit(text: &mut String, obj_dir: &Path, jobs: &mut Vec<(PathBuf, PathBuf)>) {
    let unit = jobs.len();
    let file = obj_dir.join(format!("unit{unit}.cpp"));
    fs::write(&file, text.as_bytes()).expect("write a translation unit");
    jobs.push((file, obj_dir.join(format!("unit{unit}.o"))));
    text.clear();
}

/// Compiles every (source, object) pair, all at once.
fn compile_all(cxx: &OsString, flags: &[OsString], jobs: &[(PathBuf, PathBuf)]) {
    let workers = jobs.len().max(1);
    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::<String>::new());
    thread::scope(|scope| {
        for _ in 0..workers {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                let (src, obj) = match jobs.get(i) {
                    Some(job) => job,
                    None => break,
                };
                let output = Command::new(cxx).args(flags).arg("-c").arg(src).arg("-o").arg(obj).output();
                match output {
                    Ok(out) => {
                        let stderr = String::from_utf8_lossy(&out.stderr);
                        // Shown with the build's output; a clean build prints nothing.
                        for line in stderr.lines() {
                            println!("cargo:warning={line}");
                        }
                        if !out.status.success() {
                            failures.lock().unwrap().push(format!("{}:\n{stderr}", src.display()));
                        }
                    }
                    Err(e) => failures
                        .lock()
                        .unwrap()
                        .push(format!("cannot run {:?} for {}: {e}", cxx, src.display())),
                }
            });
        }
    });
    let failures = failures.into_inner().unwrap();
    if !failures.is_empty() {
        panic!("compiling the C++ core failed:\n{}", failures.join("\n"));
    }
}

/// The C++ standard library to link: libc++ where it is the compiler's default
/// (Apple and BSD clang) or asked for with `-stdlib=libc++`, else libstdc++.
fn cxx_runtime(flags: &[OsString]) -> &'static str {
    let asked_libcxx = flags.iter().any(|f| f == "-stdlib=libc++");
    let os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
    let libcxx_default = matches!(os.as_str(), "macos" | "ios" | "freebsd" | "openbsd");
    if asked_libcxx || libcxx_default {
        "c++"
    } else {
        "stdc++"
    }
}

fn run(cmd: &mut Command, what: &str) {
    match cmd.status() {
        Ok(status) if status.success() => {}
        Ok(status) => panic!("failed to {what}: {cmd:?} exited with {status}"),
        Err(e) => panic!("failed to {what}: cannot run {cmd:?}: {e}"),
    }
}
