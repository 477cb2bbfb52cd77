//! Builds the C++ core into a static library. The core uses no C++ library
//! and no C++ runtime (no exceptions, no RTTI, its own allocation on top of
//! malloc), so nothing but the C library, which Rust links anyway, is needed.
//!
//! The sources are every `.cpp` file of `src/`, `syntax/` and `bridge/`: the
//! same rule as CMakeLists.txt's `tamblet_core`, so the two builds always
//! compile the same files. What only the tests and tools need (`text/`,
//! `examine/`) is never compiled here.
//!
//! A proc macro runs on the machine that builds, so the compiler, its flags
//! and the archiver are the build machine's: `HOST_CXX`, then `CXX_<host
//! triple>` (also with `_` for `-`), then `CXX`, then `c++`; the same order for
//! `CXXFLAGS` and `AR` (default `ar`). The compilers run as Cargo's jobserver
//! allows: one always, one more for each token it hands out.

use std::env;
use std::ffi::{OsStr, OsString};
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Child, Command, Stdio};
use std::time::Duration;

/// Cargo builds proc-macro crates (and their build scripts) at opt-level 0 even
/// under `--release`, so `OPT_LEVEL` would hand every user an unoptimised core.
/// The level is chosen per compiler; docs/performance.md gives the measurements behind
/// each. `TAMBLET_CXX_OPT` overrides it (e.g. `-O0` while debugging the core).
/// For g++: `-Og`, plus the passes of `-O1` that make the core faster for
/// little compile time (called-once inlining saves compile time as well).
const GCC_OPT: &str = "-Og -finline-functions-called-once -ftree-sra -ftree-dse -fssa-phiopt";
const CLANG_OPT: &str = "-O1";
const OTHER_OPT: &str = "-O1";

const SOURCE_DIRS: [&str; 3] = ["src", "syntax", "bridge"];
const WATCHED_DIRS: [&str; 4] = ["src", "syntax", "bridge", "include"];
/// Translation units at most, however many jobs Cargo allows (see unity_jobs).
const MAX_UNITS: usize = 8;

// This script is compiled, unoptimised, before anything else of a user's
// build can start, and most of that time goes to generic code instantiated
// for it: it is written with plain loops, one sort over indices, and few
// distinct closures and element types.

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    // A proc macro's build script is built for the host, and Cargo says so in
    // both; HOST is the one that never names the user's --target.
    let host = env::var("HOST").unwrap_or_default();
    println!("cargo:rerun-if-env-changed=TAMBLET_WERROR");
    println!("cargo:rerun-if-env-changed=TAMBLET_CXX_OPT");

    let sources = watch_and_collect(&root);
    let cxx = host_tool_var("CXX", &host).unwrap_or_else(|| OsString::from("c++"));
    let ar = host_tool_var("AR", &host).unwrap_or_else(|| OsString::from("ar"));
    let user_flags = host_tool_var("CXXFLAGS", &host);
    let flags = compile_flags(&root, &cxx, user_flags);

    let obj_dir = out_dir.join("obj");
    // Objects of deleted sources must not linger in the archive.
    let _ = fs::remove_dir_all(&obj_dir);
    fs::create_dir_all(&obj_dir).expect("create object directory");
    let jobs = unity_jobs(&root, &sources, &obj_dir, cargo_jobs().min(MAX_UNITS));
    compile_all(&cxx, &flags, &jobs, &mut Tokens::from_cargo());

    let lib = out_dir.join("libtamblet_core.a");
    let _ = fs::remove_file(&lib);
    let mut archive = Command::new(&ar);
    archive.arg("crs").arg(&lib);
    for job in &jobs {
        archive.arg(&job.object);
    }
    run(&mut archive, "archive the C++ core");

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=tamblet_core");
}

/// The build machine's value of a tool variable: `HOST_<var>`, `<var>_<host>`,
/// `<var>_<host with underscores>`, then `<var>`. Every name is watched.
fn host_tool_var(var: &str, host: &str) -> Option<OsString> {
    let mut host_underscored = String::with_capacity(host.len());
    for c in host.chars() {
        host_underscored.push(if c == '-' { '_' } else { c });
    }
    let names = [
        format!("HOST_{var}"),
        format!("{var}_{host}"),
        format!("{var}_{host_underscored}"),
        var.to_string(),
    ];
    let mut found = None;
    for name in &names {
        println!("cargo:rerun-if-env-changed={name}");
        if found.is_none() {
            found = env::var_os(name);
        }
    }
    found
}

/// Registers every source and header (and their directories, so that new files
/// count too) with Cargo, and returns the sources to compile, in a stable order.
fn watch_and_collect(root: &Path) -> Vec<PathBuf> {
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed={}", root.join("build-weights").display());
    let mut sources = Vec::new();
    for dir in WATCHED_DIRS {
        let dir_path = root.join(dir);
        println!("cargo:rerun-if-changed={}", dir_path.display());
        let entries = match fs::read_dir(&dir_path) {
            Ok(entries) => entries,
            Err(_) => continue,
        };
        let mut files: Vec<PathBuf> = Vec::new();
        for entry in entries {
            match entry {
                Ok(entry) => files.push(entry.path()),
                Err(_) => continue,
            }
        }
        let is_source_dir = SOURCE_DIRS.contains(&dir);
        for i in sorted_indices(files.len(), &|a, b| files[a] < files[b]) {
            let file = &files[i];
            if !file.is_file() {
                continue;
            }
            println!("cargo:rerun-if-changed={}", file.display());
            if is_source_dir && file.extension() == Some(OsStr::new("cpp")) {
                sources.push(file.clone());
            }
        }
    }
    sources
}

fn compile_flags(root: &Path, cxx: &OsStr, user_flags: Option<OsString>) -> Vec<OsString> {
    // No exceptions: the core returns every error as a value, and unwinding
    // tables and landing pads cost a tenth of the compile time. No RTTI: the
    // type information of the classes with virtual functions would refer to
    // the C++ runtime's.
    let mut flags: Vec<OsString> = Vec::new();
    push_flags(&mut flags, "-std=c++20 -fPIC -fno-exceptions -fno-rtti");
    match env::var_os("TAMBLET_CXX_OPT") {
        Some(opt) => push_flags(&mut flags, &opt.to_string_lossy()),
        None => push_flags(&mut flags, default_opt(cxx)),
    }
    // The core's warnings are for its developers, who build with
    // TAMBLET_WERROR=1 (as CI does); a user could do nothing about one, and
    // the checks behind them cost the compiler about 2 % of its work.
    if env::var_os("TAMBLET_WERROR").as_deref() == Some(OsStr::new("1")) {
        push_flags(&mut flags, "-Wall -Wextra -Werror");
    } else {
        flags.push("-w".into());
    }
    flags.push(OsString::from("-I"));
    flags.push(root.as_os_str().to_owned());
    flags.push(OsString::from("-I"));
    flags.push(root.join("include").into_os_string());
    // The user's flags come last so that they win.
    if let Some(extra) = user_flags {
        push_flags(&mut flags, &extra.to_string_lossy());
    }
    flags
}

fn push_flags(flags: &mut Vec<OsString>, words: &str) {
    for word in words.split_whitespace() {
        flags.push(OsString::from(word));
    }
}

/// The optimisation level for the compiler, told apart by the macros it
/// predefines (`c++` is either, and either may have any name).
fn default_opt(cxx: &OsStr) -> &'static str {
    let probe = Command::new(cxx)
        .args(["-x", "c++", "-E", "-dM", "-"])
        .stdin(Stdio::null())
        .stderr(Stdio::null())
        .output();
    let out = match probe {
        Ok(out) if out.status.success() => out,
        _ => return OTHER_OPT,
    };
    let (mut clang, mut gnu) = (false, false);
    for line in String::from_utf8_lossy(&out.stdout).lines() {
        let mut words = line.split_whitespace();
        words.next();
        match words.next() {
            Some("__clang__") => clang = true,
            Some("__GNUC__") => gnu = true,
            _ => {}
        }
    }
    if clang {
        CLANG_OPT
    } else if gnu {
        GCC_OPT
    } else {
        OTHER_OPT
    }
}

/// The jobs Cargo runs at once (`-j`), which is also how many tokens its
/// jobserver holds.
fn cargo_jobs() -> usize {
    // Parsed as u32, like the jobserver's descriptors: one parser for both.
    let parsed = match env::var("NUM_JOBS") {
        Ok(n) => n.parse::<u32>(),
        Err(_) => return 1,
    };
    match parsed {
        Ok(n) if n > 0 => n as usize,
        _ => 1,
    }
}

struct Job {
    unit: PathBuf,
    object: PathBuf,
    stderr: PathBuf,
}

/// The sources in at most `units` translation units, each a generated file
/// that includes some of the sources in their order. Every compiler run parses
/// the standard headers again, and they cost as much as a few sources: one
/// unit per compiler that may run at once makes the clean build several times
/// faster than one unit per source. The build waits for the slowest compiler,
/// so the sources are dealt out by their compile cost, largest first, each to
/// the unit with the least cost so far. The cost is the one measured in
/// `build-weights` (see measured_costs), else the size in bytes weighed by
/// directory (see compile_weight). (CMake's unity check compiles all the
/// sources in one unit, so any of them can share one.)
fn unity_jobs(root: &Path, sources: &[PathBuf], obj_dir: &Path, units: usize) -> Vec<Job> {
    let sizes = match measured_costs(root, sources) {
        Some(costs) => costs,
        None => {
            let mut sizes: Vec<u64> = Vec::with_capacity(sources.len());
            for source in sources {
                let len = match fs::metadata(source) {
                    Ok(meta) => meta.len(),
                    Err(_) => 1,
                };
                sizes.push(len * compile_weight(source));
            }
            sizes
        }
    };
    let units = units.clamp(1, sources.len().max(1));
    // Largest first; equal sizes keep their order (the sort is stable).
    let by_size = sorted_indices(sources.len(), &|a, b| sizes[a] > sizes[b]);
    let mut unit_of = vec![0usize; sources.len()];
    let mut filled = vec![0u64; units];
    for i in by_size {
        // The first unit with the least cost so far.
        let mut unit = 0;
        for u in 1..units {
            if filled[u] < filled[unit] {
                unit = u;
            }
        }
        unit_of[i] = unit;
        filled[unit] += sizes[i];
    }
    let mut jobs = Vec::new();
    for unit in 0..units {
        // Each unit's sources in their order.
        let mut text = String::new();
        for (i, source) in sources.iter().enumerate() {
            if unit_of[i] != unit {
                continue;
            }
            text.push_str("#include \"");
            for c in source.to_string_lossy().chars() {
                text.push(if c == '\\' { '/' } else { c });
            }
            text.push_str("\"\n");
        }
        if !text.is_empty() {
            add_unit(&text, obj_dir, &mut jobs);
        }
    }
    jobs
}

/// The indices `0..len` in the order `less` gives, equal elements keeping
/// their order: a merge sort, bottom up. (The standard library's sorts are
/// generic, and each use of one compiles a large body into this script.)
fn sorted_indices(len: usize, less: &dyn Fn(usize, usize) -> bool) -> Vec<usize> {
    let mut order = vec![0usize; len];
    for (i, slot) in order.iter_mut().enumerate() {
        *slot = i;
    }
    let mut merged = vec![0usize; len];
    let mut width = 1;
    while width < len {
        let mut start = 0;
        while start < len {
            let mid = (start + width).min(len);
            let end = (start + 2 * width).min(len);
            let (mut a, mut b) = (start, mid);
            for slot in &mut merged[start..end] {
                // Take from the right run only when strictly less: stable.
                if b < end && (a == mid || less(order[b], order[a])) {
                    *slot = order[b];
                    b += 1;
                } else {
                    *slot = order[a];
                    a += 1;
                }
            }
            start = end;
        }
        std::mem::swap(&mut order, &mut merged);
        width *= 2;
    }
    order
}

/// Each source's cost from `build-weights` (written by scripts/build-weights:
/// the compiler's instructions for the file beyond its headers), or None if
/// the table is missing or leaves out a source: measured and guessed costs
/// are not on one scale. With the sizes the two units of a two-job build
/// differed by 7 %.
fn measured_costs(root: &Path, sources: &[PathBuf]) -> Option<Vec<u64>> {
    let table = fs::read_to_string(root.join("build-weights")).ok()?;
    let mut costs = Vec::with_capacity(sources.len());
    for source in sources {
        let name = source.strip_prefix(root).ok()?.to_string_lossy().replace('\\', "/");
        let mut cost = None;
        for line in table.lines() {
            let mut words = line.split_whitespace();
            if words.next() == Some(name.as_str()) {
                if let Some(Ok(n)) = words.next().map(str::parse::<u64>) {
                    cost = Some(n);
                }
                break;
            }
        }
        costs.push(cost?);
    }
    Some(costs)
}

/// The compile cost of a source's byte, relative: the parsers in syntax/ are
/// plain code that compiles in about half the time per byte of the passes in
/// src/ and the encoder in bridge/ (inlined tables, templates). Dealt by bytes
/// alone, the units' compile times differed by a quarter.
fn compile_weight(source: &Path) -> u64 {
    let dir = source.parent().and_then(|d| d.file_name());
    if dir == Some(OsStr::new("syntax")) {
        1
    } else {
        2
    }
}

fn add_unit(text: &str, obj_dir: &Path, jobs: &mut Vec<Job>) {
    let unit = jobs.len();
    let file = obj_dir.join(format!("unit{unit}.cpp"));
    fs::write(&file, text.as_bytes()).expect("write a translation unit");
    jobs.push(Job {
        unit: file,
        object: obj_dir.join(format!("unit{unit}.o")),
        stderr: obj_dir.join(format!("unit{unit}.stderr")),
    });
}

/// Compiles every job: one compiler on the token every build script holds,
/// one more for each token the jobserver gives. The compilers' messages go to
/// files (a pipe nobody reads while waiting could fill and stall them).
fn compile_all(cxx: &OsStr, flags: &[OsString], jobs: &[Job], tokens: &mut Tokens) {
    let mut next = 0;
    // Each running compiler, with the token it holds (None: the implicit one).
    let mut running: Vec<(Child, &Job, Option<u8>)> = Vec::new();
    let mut failures = Vec::new();
    loop {
        while failures.is_empty() && next < jobs.len() {
            let token = if running.is_empty() {
                None
            } else {
                match tokens.try_acquire() {
                    Some(byte) => Some(byte),
                    None => break,
                }
            };
            let job = &jobs[next];
            next += 1;
            match spawn_compiler(cxx, flags, job) {
                Ok(child) => running.push((child, job, token)),
                Err(e) => {
                    tokens.release(token);
                    failures.push(format!("cannot run {cxx:?} for {}: {e}", job.unit.display()));
                }
            }
        }
        if running.is_empty() {
            break;
        }
        std::thread::sleep(Duration::from_millis(5));
        let mut i = 0;
        while i < running.len() {
            match running[i].0.try_wait() {
                Ok(None) => i += 1,
                done => {
                    let (_, job, token) = running.swap_remove(i);
                    tokens.release(token);
                    let stderr = fs::read_to_string(&job.stderr).unwrap_or_default();
                    // Shown with the build's output; a clean build prints nothing.
                    for line in stderr.lines() {
                        println!("cargo:warning={line}");
                    }
                    match done {
                        Ok(Some(status)) if status.success() => {}
                        Ok(Some(status)) => failures.push(format!("{} ({status}):\n{stderr}", job.unit.display())),
                        _ => failures.push(format!("lost the compiler of {}", job.unit.display())),
                    }
                }
            }
        }
    }
    if !failures.is_empty() {
        let mut message = String::from("compiling the C++ core failed:");
        for failure in &failures {
            message.push('\n');
            message.push_str(failure);
        }
        panic!("{message}");
    }
}

fn spawn_compiler(cxx: &OsStr, flags: &[OsString], job: &Job) -> std::io::Result<Child> {
    let stderr = fs::File::create(&job.stderr)?;
    Command::new(cxx)
        .args(flags)
        .arg("-c")
        .arg(&job.unit)
        .arg("-o")
        .arg(&job.object)
        .stdin(Stdio::null())
        .stdout(Stdio::null())
        .stderr(stderr)
        .spawn()
}

/// The tokens of Cargo's jobserver (the protocol of CARGO_MAKEFLAGS: a pipe
/// or named fifo holding one byte per job beyond the first). Where none can
/// be used (no jobserver, descriptors not inherited, another platform), the
/// compilers run as many at once as `NUM_JOBS` says, never more.
struct Tokens {
    source: TokenSource,
}

enum TokenSource {
    #[cfg(unix)]
    Jobserver(jobserver::Client),
    /// How many more compilers may start, with no jobserver to ask.
    Counted(usize),
}

impl Tokens {
    fn from_cargo() -> Tokens {
        let fallback = Tokens { source: TokenSource::Counted(cargo_jobs() - 1) };
        let makeflags = match env::var("CARGO_MAKEFLAGS") {
            Ok(flags) => flags,
            Err(_) => return fallback,
        };
        // The last one counts.
        let mut auth = None;
        for flag in makeflags.split_whitespace() {
            if let Some(value) = flag.strip_prefix("--jobserver-auth=") {
                auth = Some(value);
            } else if let Some(value) = flag.strip_prefix("--jobserver-fds=") {
                auth = Some(value);
            }
        }
        let auth = match auth {
            Some(auth) => auth,
            None => return fallback,
        };
        #[cfg(unix)]
        {
            if let Some(client) = jobserver::Client::open(auth) {
                return Tokens { source: TokenSource::Jobserver(client) };
            }
        }
        let _ = auth;
        fallback
    }

    /// A token if one is free now (never waits).
    fn try_acquire(&mut self) -> Option<u8> {
        match &mut self.source {
            #[cfg(unix)]
            TokenSource::Jobserver(client) => client.try_acquire(),
            TokenSource::Counted(left) => {
                if *left == 0 {
                    return None;
                }
                *left -= 1;
                Some(b'+')
            }
        }
    }

    fn release(&mut self, token: Option<u8>) {
        let byte = match token {
            Some(byte) => byte,
            None => return,
        };
        match &mut self.source {
            #[cfg(unix)]
            TokenSource::Jobserver(client) => client.release(byte),
            TokenSource::Counted(left) => *left += 1,
        }
    }
}

#[cfg(unix)]
mod jobserver {
    use std::fs::{File, OpenOptions};
    use std::io::{ErrorKind, Read, Write};
    use std::os::unix::fs::{FileTypeExt, OpenOptionsExt};

    /// O_NONBLOCK, which std does not name: the reads must never wait, and a
    /// descriptor of our own keeps the flag away from everyone else's.
    #[cfg(any(target_os = "linux", target_os = "android"))]
    const NONBLOCK: i32 = 0o4000;
    #[cfg(not(any(target_os = "linux", target_os = "android")))]
    const NONBLOCK: i32 = 0x4;

    pub struct Client {
        read: File,
        write: File,
    }

    fn is_pipe(file: &File) -> bool {
        match file.metadata() {
            Ok(meta) => meta.file_type().is_fifo(),
            Err(_) => false,
        }
    }

    impl Client {
        /// `fifo:PATH`, or `R,W`: descriptors inherited from Cargo, reached
        /// through /proc so that the file is our own (where there is no /proc,
        /// or they are not an inherited pipe, there is no client).
        pub fn open(auth: &str) -> Option<Client> {
            let (read_path, write_path) = match auth.strip_prefix("fifo:") {
                Some(path) => (path.to_string(), path.to_string()),
                None => {
                    let (r, w) = auth.split_once(',')?;
                    let (r, w) = (r.parse::<u32>().ok()?, w.parse::<u32>().ok()?);
                    (format!("/proc/self/fd/{r}"), format!("/proc/self/fd/{w}"))
                }
            };
            let read = OpenOptions::new().read(true).custom_flags(NONBLOCK).open(&read_path).ok()?;
            let write = OpenOptions::new().write(true).open(&write_path).ok()?;
            if !is_pipe(&read) || !is_pipe(&write) {
                return None;
            }
            Some(Client { read, write })
        }

        pub fn try_acquire(&mut self) -> Option<u8> {
            let mut byte = [0u8];
            loop {
                match self.read.read(&mut byte) {
                    Ok(1) => return Some(byte[0]),
                    Err(e) if e.kind() == ErrorKind::Interrupted => continue,
                    _ => return None,
                }
            }
        }

        /// Gives the token back; a token that cannot be written back is lost
        /// to the build's parallelism, never to its result.
        pub fn release(&mut self, byte: u8) {
            let _ = self.write.write_all(&[byte]);
        }
    }
}

fn run(cmd: &mut Command, what: &str) {
    match cmd.status() {
        Ok(status) if status.success() => {}
        Ok(status) => panic!("failed to {what}: {cmd:?} exited with {status}"),
        Err(e) => panic!("failed to {what}: cannot run {cmd:?}: {e}"),
    }
}
