//! Builds the C++ core into a static library. The core uses no C++ library
//! and no C++ runtime (no exceptions, no RTTI, its own allocation on top of
//! malloc): nothing is linked for it but the C library, which Rust links anyway.
//!
//! The sources are every `.cpp` file of `src/`, `syntax/` and `bridge/`: the
//! same rule as CMakeLists.txt's `tamblet_core`, so the two builds always
//! compile the same files. What only the tests and tools need (`text/`,
//! `examine/`) is never compiled here.
//!
//! A proc macro runs on the machine that builds, so the compiler, its flags
//! and the archiver are the build machine's: `HOST_CXX`, then `CXX_<host
//! triple>` (also with `_` for `-`), then `CXX`, then the host's usual
//! compiler (`cl.exe` for the MSVC ABI, `clang++` on Apple and the BSDs, `c++`
//! elsewhere); the same order for `CXXFLAGS` and `AR` (default `lib.exe` for
//! the MSVC ABI, `ar` elsewhere). A `CXX` of `ccache g++` (or `sccache`,
//! `distcc`) runs the compiles through the wrapper. The compiler's kind, and
//! so the syntax of its flags, is told by the macros it predefines, whatever
//! its name. The compilers run as Cargo's jobserver allows: one always, one
//! more for each token it hands out.

// This script is compiled, unoptimised, before anything else of a user's
// build (see below): where clippy prefers a form that compiles more generic
// code of the standard library into it (`unwrap_or_default`, iterators over
// slices), the plain one stays.
#![allow(clippy::manual_unwrap_or_default, clippy::needless_range_loop)]

use std::env;
use std::ffi::{OsStr, OsString};
use std::fs;
use std::io::{ErrorKind, Write};
use std::mem::ManuallyDrop;
use std::path::{Path, PathBuf};
use std::process::{Child, Command, Output, Stdio};
use std::time::Duration;

/// Cargo builds proc-macro crates (and their build scripts) at opt-level 0 even
/// under `--release`, so `OPT_LEVEL` would hand every user an unoptimised core.
/// The level is chosen per compiler; docs/performance.md gives the measurements behind
/// each. `TAMBLET_CXX_OPT` overrides it (e.g. `-O0` or `/Od` while debugging the core).
/// For g++: `-Og`, plus the passes of `-O1` that make the core faster for
/// little compile time (called-once inlining saves compile time as well), and
/// no unwind tables: nothing unwinds through the core (no exceptions, and it
/// calls nothing back), and their directives were about 1 % of the compile
/// (Windows targets keep them: see compile_flags).
const GCC_OPT: &str = "-Og -finline-functions-called-once -ftree-sra -ftree-dse -fssa-phiopt -fno-asynchronous-unwind-tables";
/// The end of GCC_OPT that a Windows target goes without (see compile_flags).
const GCC_NO_UNWIND: &str = " -fno-asynchronous-unwind-tables";
/// For clang: `-O1`, inlining only what the source marks inline (in-class
/// member functions, `inline` functions) and that only up to a cost of 75
/// (the default is 225): at `-O1` clang spent most of its time optimising
/// what it had inlined across the sources of a unit, for 2.5 times g++'s
/// instructions. This is the level of the first units, which hold the
/// sources the core spends most of its time in (see unity_jobs).
const CLANG_OPT: &str = "-O1 -finline-hint-functions -mllvm -inline-threshold=75";
/// For clang, the units after those: the same with inlining up to a cost
/// of 10. Their sources run a few percent of the core's time, and cost clang
/// a tenth less so; the cold unit's sources are compiled at -O0 (see
/// Family::cold_opt).
const CLANG_WARM_OPT: &str = "-O1 -finline-hint-functions -mllvm -inline-threshold=10";
/// cl.exe has no level between none (`/Od`) and full optimisation; `/O1` is the
/// full one that favours small code (unmeasured: no MSVC to time it on).
/// clang-cl gets clang's level, passed through `/clang:`.
const MSVC_OPT: &str = "/O1";
const OTHER_OPT: &str = "-O1";

/// The columns of `build-weights` with clang's costs at the warm level and at
/// the cold one, which mark the sources compiled so (see measured_costs).
const WARM_COLUMN: usize = 3;
const COLD_COLUMN: usize = 4;

const SOURCE_DIRS: [&str; 3] = ["src", "syntax", "bridge"];
const WATCHED_DIRS: [&str; 4] = ["src", "syntax", "bridge", "include"];
/// Translation units at most, however many jobs Cargo allows (see unity_jobs).
const MAX_UNITS: usize = 8;
/// Programs that take the compiler command as their arguments.
const COMPILER_WRAPPERS: [&str; 3] = ["ccache", "sccache", "distcc"];
/// The macros the compiler probe prints: which families' macros it defines,
/// and the language level (`_MSVC_LANG` where it exists: cl.exe keeps
/// `__cplusplus` at 199711 unless told otherwise).
const PROBE: &str = "#ifdef __clang__\ntamblet_probe clang\n#endif\n\
#ifdef __GNUC__\ntamblet_probe gnu\n#endif\n\
#ifdef _MSC_VER\ntamblet_probe msvc\n#endif\n\
#ifdef _MSVC_LANG\ntamblet_probe lang _MSVC_LANG\n#else\ntamblet_probe lang __cplusplus\n#endif\n";

// This script is compiled, unoptimised, before anything else of a user's
// build can start, and most of that time goes to generic code instantiated
// for it: it is written with plain loops, one sort over indices, and few
// distinct closures and element types.

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    // A proc macro's build script is built for the host, and Cargo says so in
    // both; HOST is the one that never names the user's --target.
    let host = match env::var("HOST") {
        Ok(host) => host,
        Err(_) => String::new(),
    };
    // What Cargo is told is printed at the end: a build script that fails is
    // run again whatever it watched, and its reason then stands alone instead
    // of under a hundred rerun lines.
    let mut said = String::new();
    say(&mut said, "rerun-if-env-changed=TAMBLET_WERROR", "");
    say(&mut said, "rerun-if-env-changed=TAMBLET_CXX_OPT", "");

    let mut user_flags = None;
    if let Some((_, value)) = host_tool_var("CXXFLAGS", &host, &mut said) {
        user_flags = Some(value);
    }
    let compiler = find_compiler(&host, &out_dir, user_flags.as_deref(), &mut said);
    let ar = match host_tool_var("AR", &host, &mut said) {
        Some((_, value)) => split_command(&value, false).1,
        None => words(OsStr::new(default_archiver(&host))),
    };
    let sources = watch_and_collect(&root, &mut said);
    let flags = [
        compile_flags(&root, &compiler, &host, user_flags.as_deref(), Level::Full),
        compile_flags(&root, &compiler, &host, user_flags.as_deref(), Level::Warm),
        compile_flags(&root, &compiler, &host, user_flags.as_deref(), Level::Cold),
    ];
    // TAMBLET_CXX_OPT sets the level of every source.
    let levels = compiler.family.cold_opt().is_some() && env::var_os("TAMBLET_CXX_OPT").is_none();

    let obj_dir = out_dir.join("obj");
    // Objects of deleted sources must not linger in the archive.
    let _ = fs::remove_dir_all(&obj_dir);
    fs::create_dir_all(&obj_dir).expect("create object directory");
    let mut tokens = Tokens::from_cargo();
    let units = if tokens.most_at_once() < MAX_UNITS { tokens.most_at_once() } else { MAX_UNITS };
    let jobs = unity_jobs(&root, &sources, &obj_dir, units, &compiler.family, levels);
    compile_all(&compiler, &flags, &jobs, &mut tokens, &mut said);

    // The names each linker looks for: `tamblet_core.lib` for the MSVC ABI.
    let lib = out_dir.join(if is_msvc_abi(&host) { "tamblet_core.lib" } else { "libtamblet_core.a" });
    let _ = fs::remove_file(&lib);
    archive(&ar, &lib, &jobs);

    say(&mut said, "rustc-link-search=native=", &out_dir.to_string_lossy());
    say(&mut said, "rustc-link-lib=static=tamblet_core", "");
    if std::io::stdout().write_all(said.as_bytes()).is_err() {
        stop("error: the build script cannot write Cargo's instructions");
    }
}

/// Adds one instruction for Cargo: `instruction` followed by `value`.
fn say(said: &mut String, instruction: &str, value: &str) {
    said.push_str("cargo:");
    said.push_str(instruction);
    said.push_str(value);
    said.push('\n');
}

/// Stops the build with a message of its own, which Cargo shows as the build
/// script's error output.
fn stop(message: &str) -> ! {
    let all = joined(&[message, "\n"]);
    let mut rest = all.as_bytes();
    // A plain loop of writes: `write_all` would compile another instance in.
    while let Ok(written @ 1..) = std::io::stderr().write(rest) {
        rest = &rest[written..];
    }
    std::process::exit(1);
}

/// The parts of a message, joined: one plain function for what a `format!`
/// of each shape would compile into this script.
fn joined(parts: &[&str]) -> String {
    let mut all = String::new();
    for part in parts {
        all.push_str(part);
    }
    all
}

/// A value as its `Display` shows it (one instance of `to_string` for all).
fn shown(value: &dyn std::fmt::Display) -> String {
    value.to_string()
}

/// The build machine's value of a tool variable, with the variable's name:
/// `HOST_<var>`, `<var>_<host>`, `<var>_<host with underscores>`, then
/// `<var>`. Every name is watched.
fn host_tool_var(var: &str, host: &str, said: &mut String) -> Option<(String, OsString)> {
    let mut host_underscored = String::with_capacity(host.len());
    for (_, c) in host.char_indices() {
        host_underscored.push(if c == '-' { '_' } else { c });
    }
    let names = [
        joined(&["HOST_", var]),
        joined(&[var, "_", host]),
        joined(&[var, "_", &host_underscored]),
        joined(&[var]),
    ];
    let mut found = None;
    for name in &names {
        say(said, "rerun-if-env-changed=", name);
        if found.is_none() {
            if let Some(value) = env::var_os(name) {
                found = Some((name.clone(), value));
            }
        }
    }
    found
}

/// Whether `part` occurs in `text`: a plain loop, as `str::contains`
/// compiles a large searcher into this script.
fn has_part(text: &str, part: &str) -> bool {
    let (text, part) = (text.as_bytes(), part.as_bytes());
    let mut start = 0;
    while start + part.len() <= text.len() {
        if &text[start..start + part.len()] == part {
            return true;
        }
        start += 1;
    }
    false
}

fn is_msvc_abi(host: &str) -> bool {
    host.ends_with("-windows-msvc")
}

fn is_windows(host: &str) -> bool {
    has_part(host, "-windows")
}

/// The compiler the build machine has without anything set: Visual Studio's
/// for the MSVC ABI, the system's clang on Apple and the BSDs (where `c++`
/// may be missing or an old GCC), `c++` elsewhere.
fn default_compiler(host: &str) -> &'static str {
    let mut clang_system = has_part(host, "-apple-");
    for bsd in &["-freebsd", "-openbsd", "-netbsd", "-dragonfly"] {
        clang_system |= host.ends_with(bsd);
    }
    if is_msvc_abi(host) {
        "cl.exe"
    } else if clang_system {
        "clang++"
    } else {
        "c++"
    }
}

fn default_archiver(host: &str) -> &'static str {
    if is_msvc_abi(host) {
        "lib.exe"
    } else {
        "ar"
    }
}

/// A tool variable as a command: the whole value if it names a file (a path
/// may hold spaces), else its words. With `wrapped` and two words or more, a
/// first word naming a compiler wrapper is returned apart: it runs the rest.
fn split_command(value: &OsStr, wrapped: bool) -> (Option<OsString>, Vec<OsString>) {
    let mut words = if Path::new(value).is_file() { Vec::new() } else { words(value) };
    if wrapped && words.len() >= 2 && COMPILER_WRAPPERS.contains(&lower_stem(&words[0]).as_str()) {
        let wrapper = words.remove(0);
        return (Some(wrapper), words);
    }
    // A file, or no words at all: the whole value.
    if words.is_empty() {
        words.push(value.to_owned());
    }
    (None, words)
}

/// A program's file name without its extension, in lower case (empty if it
/// has none).
fn lower_stem(program: &OsStr) -> String {
    match Path::new(program).file_stem() {
        Some(stem) => stem.to_string_lossy().to_lowercase(),
        None => String::new(),
    }
}

/// How the compiler's flags are spelled and which level it gets, from the
/// macros it predefines.
/// (No derived traits: their impls cost this script's compile more than the
/// references and `matches!` below.)
enum Family {
    Gcc,
    Clang,
    /// cl.exe.
    Msvc,
    /// clang in cl.exe's syntax.
    ClangCl,
    /// Another compiler that takes GCC's flags.
    Other,
}

impl Family {
    fn takes_cl_flags(&self) -> bool {
        matches!(self, Family::Msvc | Family::ClangCl)
    }

    /// The column of `build-weights` that holds this family's costs: g++'s
    /// (the first) unless the compiler is clang; cl.exe and other compilers
    /// are unmeasured and take g++'s.
    fn weights_column(&self) -> usize {
        match self {
            Family::Clang | Family::ClangCl => 2,
            Family::Gcc | Family::Msvc | Family::Other => 1,
        }
    }

    /// The level of the cold unit: the sources that the core spends a few
    /// thousandths of its time in (the passes over a method's small tree
    /// that run once per method), which the table marks cold (see
    /// scripts/cold-sources). clang at its level spent a large share of its
    /// time optimising them; at -O0 it spends a quarter of that. g++'s -O0
    /// costs nearly what its level does, and cl.exe is unmeasured.
    fn cold_opt(&self) -> Option<&'static str> {
        match self {
            Family::Clang => Some("-O0"),
            Family::ClangCl => Some("/Od"),
            Family::Gcc | Family::Msvc | Family::Other => None,
        }
    }

    fn object_extension(&self) -> &'static str {
        if self.takes_cl_flags() {
            "obj"
        } else {
            "o"
        }
    }

    fn std_flag(&self) -> &'static str {
        if self.takes_cl_flags() {
            "/std:c++20"
        } else {
            "-std=c++20"
        }
    }
}

struct Compiler {
    /// A compiler wrapper (ccache, sccache, distcc) that runs the compiles;
    /// the probes ask the compiler itself.
    wrapper: Option<OsString>,
    /// The compiler and the arguments given with it.
    command: Vec<OsString>,
    family: Family,
    /// Where it was named, for messages: "set by CXX" or "the default for <host>".
    origin: String,
}

/// The build machine's compiler and its family. Stops the build with a short
/// message when there is none that runs or it cannot compile C++20.
fn find_compiler(host: &str, out_dir: &Path, user_flags: Option<&OsStr>, said: &mut String) -> Compiler {
    let (wrapper, command, origin) = match host_tool_var("CXX", host, said) {
        Some((name, value)) => {
            let (wrapper, command) = split_command(&value, true);
            (wrapper, command, joined(&["set by ", &name]))
        }
        None => (None, words(OsStr::new(default_compiler(host))), joined(&["the default for ", host])),
    };
    let program = command[0].to_string_lossy().into_owned();
    let probe = out_dir.join("probe.cpp");
    fs::write(&probe, PROBE.as_bytes()).expect("write the compiler probe");

    let cannot_run = |e: &std::io::Error| -> ! {
        stop(&joined(&[
            "error: tamblet needs a C++20 compiler, and `",
            &program,
            "` (",
            &origin,
            ") cannot be run: ",
            &not_run(e),
            "\n",
            &install_help(host, false),
        ]))
    };
    // One run tells the family and, for a compiler in GCC's syntax, the level
    // under the standard flag without the user's flags: cl.exe and clang-cl
    // ignore the flag. Only where it fails is the family asked plainly.
    let (mut family, plain_gnu) = match preprocess(&command, &["-std=c++20", "-E"], None, &probe) {
        Ok(out) if out.status.success() => {
            let (family, lang) = probed(&out);
            (family, Some(lang))
        }
        Ok(_) => match preprocess(&command, &["-E"], None, &probe) {
            Ok(out) if out.status.success() => (probed(&out).0, None),
            Ok(out) => stop(&joined(&[
                "error: the C++ compiler `",
                &program,
                "` (",
                &origin,
                ") failed on a test file:\n",
                trimmed(&String::from_utf8_lossy(&out.stderr), false),
            ])),
            Err(e) => cannot_run(&e),
        },
        Err(e) => cannot_run(&e),
    };
    // The language level as the compiles will have it: the standard flag and
    // the user's flags.
    let mut level = if family.takes_cl_flags() {
        preprocess_std(&command, &family, user_flags, &probe, None)
    } else {
        preprocess_std(&command, &family, user_flags, &probe, Some(plain_gnu))
    };
    if level.is_none() && matches!(family, Family::ClangCl) {
        // clang for the MSVC ABI in GCC's syntax (clang++ --target=…-msvc).
        let gnu = preprocess_std(&command, &Family::Clang, user_flags, &probe, Some(plain_gnu));
        if gnu.is_some() {
            family = Family::Clang;
            level = gnu;
        }
    }
    let why = match level {
        Some(Ok(lang)) if lang > 201703 => None,
        Some(Ok(lang)) => {
            let year = language_year(lang);
            let digits = [b'0' + (year / 10 % 10) as u8, b'0' + (year % 10) as u8];
            Some(joined(&[
                "under ",
                family.std_flag(),
                " it compiles C++",
                std::str::from_utf8(&digits).unwrap_or(""),
                if family.takes_cl_flags() { " (_MSVC_LANG " } else { " (__cplusplus " },
                &shown(&lang),
                ")",
            ]))
        }
        // The user's flags are at fault, not the compiler: the compiles show how.
        Some(Err(_)) => None,
        None => {
            let stderr = match preprocess(&command, &[family.std_flag()], None, &probe) {
                Ok(out) => String::from_utf8_lossy(&out.stderr).into_owned(),
                Err(e) => shown(&e),
            };
            let first = trimmed(next_piece(&stderr, &mut 0, true).unwrap_or(""), true);
            Some(joined(&["it rejects ", family.std_flag(), ": ", first]))
        }
    };
    if let Some(why) = why {
        stop(&joined(&[
            "error: tamblet needs a C++20 compiler, and `",
            &program,
            "` (",
            &origin,
            ") is too old: ",
            &why,
            "\n",
            &install_help(host, true),
        ]));
    }
    Compiler { wrapper, command, family, origin }
}

/// `text` without the whitespace at its end, and with `both` at its start
/// too: one loop for what `trim` and `trim_end` would each compile in.
fn trimmed(text: &str, both: bool) -> &str {
    let (mut start, mut end) = (text.len(), 0);
    for (i, c) in text.char_indices() {
        if !c.is_whitespace() {
            if i < start {
                start = i;
            }
            end = i + c.len_utf8();
        }
    }
    if !both || end == 0 {
        start = 0;
    }
    &text[start..end]
}

/// Why a program did not start, in a few words.
fn not_run(e: &std::io::Error) -> String {
    if e.kind() == ErrorKind::NotFound {
        String::from("not found")
    } else {
        shown(e)
    }
}

/// The two digits C++ versions are called by, from the `__cplusplus` value.
fn language_year(lang: usize) -> usize {
    match lang / 100 {
        1997 => 98,
        year => year % 100,
    }
}

/// What to do about a missing or old compiler, for the build machine.
fn install_help(host: &str, newer: bool) -> String {
    let install = if is_msvc_abi(host) {
        "install or update the Visual Studio C++ build tools (2019 16.11 or later) and build from a Developer Command Prompt, which puts cl.exe on PATH"
    } else if has_part(host, "-apple-") {
        "install or update the Xcode command line tools (xcode-select --install)"
    } else if newer {
        "install a newer g++ or clang++ (GCC 12 and Clang 14 are tested)"
    } else {
        "install g++ or clang++ (GCC 12 and Clang 14 are tested)"
    };
    joined(&["help: ", install, ", or set CXX (HOST_CXX when cross-compiling) to a C++20 compiler"])
}

/// The language level under the standard flag, with the user's flags and
/// then without: None if the compiler rejects the flag itself, Some(Err) if
/// it rejects only the user's flags. `plain`, where known, is the level
/// without them (None: the flag was rejected).
fn preprocess_std(
    command: &[OsString],
    family: &Family,
    user_flags: Option<&OsStr>,
    probe: &Path,
    plain: Option<Option<usize>>,
) -> Option<Result<usize, ()>> {
    let flags: &[&str] = if family.takes_cl_flags() { &["/nologo", "/std:c++20", "/EP"] } else { &["-std=c++20", "-E"] };
    if user_flags.is_some() || plain.is_none() {
        if let Some(lang) = probed_level(command, flags, user_flags, probe) {
            return Some(Ok(lang));
        }
    }
    let plain = match plain {
        Some(known) => known,
        // Without the user's flags the run above was this one.
        None if user_flags.is_none() => None,
        None => probed_level(command, flags, None, probe),
    };
    match (plain, user_flags) {
        (Some(lang), None) => Some(Ok(lang)),
        (Some(_), Some(_)) => Some(Err(())),
        (None, _) => None,
    }
}

/// The language level the probe prints under `flags`, if the compiler takes them.
fn probed_level(command: &[OsString], flags: &[&str], user_flags: Option<&OsStr>, probe: &Path) -> Option<usize> {
    match preprocess(command, flags, user_flags, probe) {
        Ok(out) if out.status.success() => Some(probed(&out).1),
        _ => None,
    }
}

/// A command with its first arguments. It is never dropped: the script ends
/// soon after, and the drop of a `Command` (its environment map) compiled
/// into this script costs more than the few it runs leave behind.
fn command_of(program: &OsStr, args: &[OsString]) -> ManuallyDrop<Command> {
    let mut cmd = ManuallyDrop::new(Command::new(program));
    cmd.args(args);
    cmd
}

/// Runs the compiler itself (never through a wrapper) on the probe.
fn preprocess(command: &[OsString], flags: &[&str], user_flags: Option<&OsStr>, probe: &Path) -> std::io::Result<Output> {
    let mut cmd = command_of(&command[0], &command[1..]);
    for flag in flags {
        cmd.arg(OsStr::new(flag));
    }
    if let Some(user) = user_flags {
        cmd.args(&words(user)[..]);
    }
    cmd.arg(probe.as_os_str()).stdin(Stdio::null()).output()
}

/// The family and the language level the probe printed.
fn probed(out: &Output) -> (Family, usize) {
    let (mut clang, mut gnu, mut msvc, mut lang) = (false, false, false, 0);
    let stdout = String::from_utf8_lossy(&out.stdout);
    let mut at = 0;
    while let Some(line) = next_piece(&stdout, &mut at, true) {
        let mut word = 0;
        if next_piece(line, &mut word, false) != Some("tamblet_probe") {
            continue;
        }
        match next_piece(line, &mut word, false) {
            Some("clang") => clang = true,
            Some("gnu") => gnu = true,
            Some("msvc") => msvc = true,
            Some("lang") => {
                // The value may carry an `L` suffix.
                let value = next_piece(line, &mut word, false).unwrap_or("");
                let mut end = value.len();
                while end > 0 && matches!(value.as_bytes()[end - 1], b'L' | b'l') {
                    end -= 1;
                }
                lang = parse_number(&value[..end]).unwrap_or(0);
            }
            _ => {}
        }
    }
    let family = match (msvc, clang, gnu) {
        (true, true, _) => Family::ClangCl,
        (true, false, _) => Family::Msvc,
        (false, true, _) => Family::Clang,
        (false, false, true) => Family::Gcc,
        _ => Family::Other,
    };
    (family, lang)
}

fn words(flags: &OsStr) -> Vec<OsString> {
    let mut words = Vec::new();
    push_flags(&mut words, &flags.to_string_lossy());
    words
}

/// Registers every source and header (and their directories, so that new files
/// count too) with Cargo, and returns the sources to compile, in a stable order.
fn watch_and_collect(root: &Path, said: &mut String) -> Vec<PathBuf> {
    say(said, "rerun-if-changed=build.rs", "");
    say(said, "rerun-if-changed=", &root.join("build-weights").to_string_lossy());
    let mut sources = Vec::new();
    for &dir in &WATCHED_DIRS {
        let dir_path = root.join(dir);
        say(said, "rerun-if-changed=", &dir_path.to_string_lossy());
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
        for &i in &sorted_indices(files.len(), &|a, b| files[a] < files[b]) {
            let file = &files[i];
            if !file.is_file() {
                continue;
            }
            say(said, "rerun-if-changed=", &file.to_string_lossy());
            if is_source_dir && file.extension() == Some(OsStr::new("cpp")) {
                sources.push(file.clone());
            }
        }
    }
    sources
}

/// The flags of a compile at one of the levels (see Level).
fn compile_flags(root: &Path, compiler: &Compiler, host: &str, user_flags: Option<&OsStr>, level: Level) -> Vec<OsString> {
    // No exceptions: the core returns every error as a value, and unwinding
    // tables and landing pads cost a tenth of the compile time. No RTTI: the
    // type information of classes with virtual functions refers to the C++
    // runtime's.
    let mut flags: Vec<OsString> = Vec::new();
    let cl = compiler.family.takes_cl_flags();
    if cl {
        push_flags(&mut flags, "/nologo /std:c++20 /EHs-c- /GR-");
        // The C runtime the Rust side links: static with crt-static.
        let features = match env::var("CARGO_CFG_TARGET_FEATURE") {
            Ok(features) => features,
            Err(_) => String::new(),
        };
        let crt_static = has_part(&joined(&[",", &features, ","]), ",crt-static,");
        flags.push(OsString::from(if crt_static { "/MT" } else { "/MD" }));
    } else {
        push_flags(&mut flags, "-std=c++20 -fno-exceptions -fno-rtti");
        // Windows code is position-independent anyway; its compilers refuse
        // or warn about the flag.
        if !is_windows(host) {
            flags.push("-fPIC".into());
        }
    }
    match (env::var_os("TAMBLET_CXX_OPT"), compiler.family.cold_opt()) {
        (Some(opt), _) => push_flags(&mut flags, &opt.to_string_lossy()),
        (None, Some(cold_opt)) if matches!(level, Level::Cold) => push_flags(&mut flags, cold_opt),
        (None, _) => {
            let mut opt = match (&level, &compiler.family) {
                (Level::Warm, Family::Clang | Family::ClangCl) => CLANG_WARM_OPT,
                _ => default_opt(&compiler.family),
            };
            // MinGW keeps g++'s unwind tables: Windows x64 walks stacks by
            // them (structured exceptions, debuggers) and expects them of
            // every function that calls another.
            if matches!(compiler.family, Family::Gcc) && is_windows(host) && opt.as_bytes().ends_with(GCC_NO_UNWIND.as_bytes()) {
                opt = &opt[..opt.len() - GCC_NO_UNWIND.len()];
            }
            // clang-cl takes clang's own flags behind /clang:.
            let prefix = if matches!(compiler.family, Family::ClangCl) { "/clang:" } else { "" };
            push_prefixed(&mut flags, opt, prefix);
        }
    }
    // The core's warnings are for its developers, who build with
    // TAMBLET_WERROR=1 (as CI does); a user could do nothing about one, and
    // the checks behind them cost the compiler about 2 % of its work.
    let werror = env::var_os("TAMBLET_WERROR").as_deref() == Some(OsStr::new("1"));
    push_flags(
        &mut flags,
        match (werror, cl) {
            (true, true) => "/W4 /WX",
            (true, false) => "-Wall -Wextra -Werror",
            (false, true) => "/w",
            (false, false) => "-w",
        },
    );
    let include = if cl { "/I" } else { "-I" };
    flags.push(OsString::from(include));
    flags.push(root.as_os_str().to_owned());
    flags.push(OsString::from(include));
    flags.push(root.join("include").into_os_string());
    // The user's flags come last so that they win.
    if let Some(extra) = user_flags {
        push_flags(&mut flags, &extra.to_string_lossy());
    }
    flags
}

fn push_flags(flags: &mut Vec<OsString>, words: &str) {
    push_prefixed(flags, words, "");
}

/// Each word of `words` behind `prefix`.
fn push_prefixed(flags: &mut Vec<OsString>, words: &str, prefix: &str) {
    let mut at = 0;
    while let Some(word) = next_piece(words, &mut at, false) {
        flags.push(OsString::from(joined(&[prefix, word])));
    }
}

/// The piece of `text` from `*at` on, moving `*at` past it: with `line`,
/// the line (ended as `str::lines` ends one: `\n` or `\r\n`), else the word
/// (between whitespace, as `split_whitespace` splits). None at the end. One
/// loop for both, instead of the standard library's searchers.
fn next_piece<'a>(text: &'a str, at: &mut usize, line: bool) -> Option<&'a str> {
    let rest = &text[*at..];
    let mut start = None;
    for (i, c) in rest.char_indices() {
        if line && c == '\n' {
            *at += i + 1;
            let end = if i > 0 && rest.as_bytes()[i - 1] == b'\r' { i - 1 } else { i };
            return Some(&rest[..end]);
        }
        if !line && c.is_whitespace() {
            if let Some(start) = start {
                *at += i;
                return Some(&rest[start..i]);
            }
        } else if start.is_none() {
            start = Some(i);
        }
    }
    *at = text.len();
    match start {
        Some(start) => Some(&rest[start..]),
        None => None,
    }
}

/// The optimisation level for the compiler's family (clang-cl: clang's, in
/// clang's syntax).
fn default_opt(family: &Family) -> &'static str {
    match family {
        Family::Gcc => GCC_OPT,
        Family::Clang | Family::ClangCl => CLANG_OPT,
        Family::Msvc => MSVC_OPT,
        Family::Other => OTHER_OPT,
    }
}

/// The jobs Cargo runs at once (`-j`), which is also how many tokens its
/// jobserver holds.
fn cargo_jobs() -> usize {
    let parsed = match env::var("NUM_JOBS") {
        Ok(n) => parse_number(&n),
        Err(_) => return 1,
    };
    match parsed {
        Some(n) if n > 0 => n,
        _ => 1,
    }
}

/// The optimisation levels of clang's units: the first units', the others',
/// and the cold unit's (see unity_jobs). Other compilers compile every unit
/// at their one level.
enum Level {
    Full,
    Warm,
    Cold,
}

/// Where the deal puts a source (see unity_jobs).
enum Place {
    /// Any unit, by the costs.
    Any,
    /// One of the first units, at the full level.
    First,
    /// The cold unit.
    Cold,
}

struct Job {
    unit: PathBuf,
    object: PathBuf,
    stderr: PathBuf,
    level: Level,
}

/// The sources in at most `units` translation units, each a generated file
/// that includes some of the sources in their order. Every compiler run parses
/// the standard headers again, and they cost as much as a few sources: one
/// unit per compiler that may run at once makes the clean build several times
/// faster than one unit per source. The build waits for the slowest compiler,
/// so the sources are dealt out by their compile cost, largest first, each to
/// the unit where it ends the soonest. The cost is the one measured in
/// `build-weights` for the compiler's family (see measured_costs), else the size in bytes weighed by
/// directory (see compile_weight). (CMake's unity check compiles all the
/// sources in one unit, so any of them can share one.) With `levels` (clang
/// at its own level), the table also says where a source goes: the few that
/// the core spends most of its time in always into the first units (as
/// many as their share of the cost needs), at the full level; the sources it
/// spends a few thousandths of its time in into a unit of their own,
/// unoptimised (see Family::cold_opt); the rest anywhere, costing less in
/// the units after those, which are compiled at the warm level
/// (CLANG_WARM_OPT).
fn unity_jobs(root: &Path, sources: &[PathBuf], obj_dir: &Path, units: usize, family: &Family, levels: bool) -> Vec<Job> {
    let object_extension = family.object_extension();
    let costs = match measured_costs(root, sources, family, levels) {
        Some(measured) => measured,
        None => {
            let mut costs = Vec::with_capacity(sources.len());
            for source in sources {
                let len = match fs::metadata(source) {
                    Ok(meta) => meta.len() as usize,
                    Err(_) => 1,
                };
                let size = len * compile_weight(source);
                costs.push((size, size, Place::Any));
            }
            costs
        }
    };
    // One unit at least, and none without a source.
    let units = if units > sources.len() { sources.len() } else { units };
    let units = if units == 0 { 1 } else { units };
    // The cold sources make a unit of their own, which starts when the first
    // compiler is done: the unit before it on that compiler, the first, gets
    // that much less to do. The sources that must be compiled at the full
    // level fill as many of the first units as their share of the whole
    // needs (`full_units`, the others at the warm level): one of two, two of
    // four.
    let mut unit_of: Vec<usize> = Vec::with_capacity(sources.len());
    let (mut cold, mut first, mut rest) = (0, 0, 0);
    for i in 0..sources.len() {
        unit_of.push(match costs[i].2 {
            Place::Cold => {
                cold += costs[i].0;
                units
            }
            Place::First => {
                first += costs[i].0;
                usize::MAX
            }
            Place::Any => {
                rest += costs[i].1;
                usize::MAX
            }
        });
    }
    // The fewest that hold the full level's share of the whole.
    let mut full_units = 1;
    while full_units < units && full_units * (cold + first + rest) < (cold + first) * units {
        full_units += 1;
    }
    let mut filled: Vec<usize> = Vec::with_capacity(units);
    for unit in 0..units {
        filled.push(if unit == 0 { cold } else { 0 });
    }
    // Largest first; equal sizes keep their order (the sort is stable). The
    // sources for the full level first, into the full units; then the others
    // into any, at its level's cost.
    let by_size = sorted_indices(sources.len(), &|a, b| costs[a].0 > costs[b].0);
    for pass in 0..2 {
        for &i in &by_size {
            let (full, warm, ref place) = costs[i];
            let units_open = match (pass, place) {
                (0, Place::First) => full_units,
                (1, Place::Any) => units,
                _ => continue,
            };
            // The first unit where it ends the soonest.
            let (mut unit, mut end) = (0, filled[0] + full);
            for u in 1..units_open {
                let ends = filled[u] + if u < full_units { full } else { warm };
                if ends < end {
                    (unit, end) = (u, ends);
                }
            }
            unit_of[i] = unit;
            filled[unit] = end;
        }
    }
    let mut jobs = Vec::new();
    // The first unit, the others, then the cold one (unit_of is `units` for
    // its sources): the jobs start in this order, and the archive keeps it,
    // so that of two copies of an inline function the linker keeps the one
    // optimised most.
    for unit in 0..units + 1 {
        // Each unit's sources in their order.
        let mut text = String::new();
        for i in 0..sources.len() {
            if unit_of[i] != unit {
                continue;
            }
            text.push_str("#include \"");
            push_slashed(&mut text, &sources[i].to_string_lossy());
            text.push_str("\"\n");
        }
        let level = match (unit, levels) {
            (_, false) => Level::Full,
            _ if unit < full_units => Level::Full,
            _ if unit == units => Level::Cold,
            _ => Level::Warm,
        };
        if !text.is_empty() {
            add_unit(&text, obj_dir, object_extension, level, &mut jobs);
        }
    }
    jobs
}

/// The indices `0..len` in the order `less` gives, equal elements keeping
/// their order: a merge sort, bottom up. (The standard library's sorts are
/// generic, and each use of one compiles a large body into this script.)
fn sorted_indices(len: usize, less: &dyn Fn(usize, usize) -> bool) -> Vec<usize> {
    let (mut order, mut merged) = (Vec::with_capacity(len), Vec::with_capacity(len));
    for i in 0..len {
        order.push(i);
        merged.push(i);
    }
    let mut width = 1;
    while width < len {
        let mut start = 0;
        while start < len {
            let mid = if start + width < len { start + width } else { len };
            let end = if mid + width < len { mid + width } else { len };
            let (mut a, mut b) = (start, mid);
            for slot in start..end {
                // Take from the right run only when strictly less: stable.
                if b < end && (a == mid || less(order[b], order[a])) {
                    merged[slot] = order[b];
                    b += 1;
                } else {
                    merged[slot] = order[a];
                    a += 1;
                }
            }
            start = end;
        }
        (order, merged) = (merged, order);
        width *= 2;
    }
    order
}

/// Each source's cost from `build-weights` (written by scripts/build-weights:
/// the compiler's instructions for the file beyond its headers) in the
/// column of the compiler's family (see Family::weights_column), its cost in
/// the units at the warm level, and where it goes (see unity_jobs). With
/// `levels`, clang's costs at the warm and cold levels mark the sources
/// compiled so (scripts/cold-sources, from the core's profile): a source with
/// a cold cost goes to the cold unit, one with neither to a full unit,
/// one with a warm cost anywhere. Without, every source goes anywhere at its
/// one cost. None if the table is missing or leaves out a source: measured
/// and guessed costs are not on one scale. With the sizes the two units of a
/// two-job build differed by 7 %; the compilers weigh the sources
/// differently (with g++'s column clang's two units were 23 % apart).
fn measured_costs(root: &Path, sources: &[PathBuf], family: &Family, levels: bool) -> Option<Vec<(usize, usize, Place)>> {
    let table = fs::read_to_string(root.join("build-weights")).ok()?;
    let mut costs = Vec::with_capacity(sources.len());
    for source in sources {
        let mut name = String::new();
        push_slashed(&mut name, &source.strip_prefix(root).ok()?.to_string_lossy());
        let (mut cost, mut warm, mut cold) = (None, None, None);
        let mut at = 0;
        while let Some(line) = next_piece(&table, &mut at, true) {
            let mut word_at = 0;
            if next_piece(line, &mut word_at, false) != Some(name.as_str()) {
                continue;
            }
            let mut column = 0;
            while let Some(word) = next_piece(line, &mut word_at, false) {
                column += 1;
                if column == family.weights_column() {
                    cost = parse_number(word);
                } else if levels && column == WARM_COLUMN {
                    warm = parse_number(word);
                } else if levels && column == COLD_COLUMN {
                    cold = parse_number(word);
                }
            }
            break;
        }
        let cost = cost?;
        costs.push(match (levels, warm, cold) {
            (false, _, _) => (cost, cost, Place::Any),
            (true, _, Some(cold)) => (cold, cold, Place::Cold),
            (true, Some(warm), None) => (cost, warm, Place::Any),
            (true, None, None) => (cost, cost, Place::First),
        });
    }
    Some(costs)
}

/// Appends `text` with `/` for every `\\`: the paths as the table and the
/// `#include` lines spell them.
fn push_slashed(out: &mut String, text: &str) {
    for (_, c) in text.char_indices() {
        out.push(if c == '\\' { '/' } else { c });
    }
}

/// A decimal number as `u32`'s parser takes it (an optional `+`, then digits,
/// at most u32::MAX): one plain loop for the jobserver's descriptors,
/// NUM_JOBS, the table's costs and the language level.
fn parse_number(word: &str) -> Option<usize> {
    let digits = word.as_bytes();
    let mut i = usize::from(!digits.is_empty() && digits[0] == b'+');
    if i == digits.len() {
        return None;
    }
    let mut n: usize = 0;
    while i < digits.len() {
        let digit = digits[i].wrapping_sub(b'0');
        if digit > 9 {
            return None;
        }
        let digit = usize::from(digit);
        if n > (u32::MAX as usize - digit) / 10 {
            return None;
        }
        n = n * 10 + digit;
        i += 1;
    }
    Some(n)
}

/// The compile cost of a source's byte, relative: the parsers in syntax/ are
/// plain code that compiles in about half the time per byte of the passes in
/// src/ and the encoder in bridge/ (inlined tables, templates). Dealt by bytes
/// alone, the units' compile times differed by a quarter.
fn compile_weight(source: &Path) -> usize {
    let dir = match source.parent() {
        Some(parent) => parent.file_name(),
        None => None,
    };
    if dir == Some(OsStr::new("syntax")) {
        1
    } else {
        2
    }
}

fn add_unit(text: &str, obj_dir: &Path, object_extension: &str, level: Level, jobs: &mut Vec<Job>) {
    let stem = obj_dir.join(joined(&["unit", &shown(&jobs.len())])).into_os_string();
    let named = |extension: &str| {
        let mut name = stem.clone();
        name.push(".");
        name.push(extension);
        PathBuf::from(name)
    };
    let file = named("cpp");
    fs::write(&file, text.as_bytes()).expect("write a translation unit");
    jobs.push(Job { unit: file, object: named(object_extension), stderr: named("stderr"), level });
}


/// Compiles every job: one compiler on the token every build script holds,
/// one more for each token the jobserver gives. The compilers' messages go to
/// files (a pipe nobody reads while waiting could fill and stall them); a
/// failure's are the build script's error output, in full.
fn compile_all(compiler: &Compiler, flags: &[Vec<OsString>; 3], jobs: &[Job], tokens: &mut Tokens, said: &mut String) {
    let mut next = 0;
    // Each running compiler, with the token it holds (None: the implicit one).
    let mut running: Vec<(Child, &Job, Option<u8>)> = Vec::new();
    // The implicit token is free again when its compiler is done, whoever
    // else still runs: the next job must not wait for a jobserver token.
    let mut implicit_free = true;
    let mut failures = String::new();
    loop {
        while failures.is_empty() && next < jobs.len() {
            let token = if implicit_free {
                None
            } else {
                match tokens.try_acquire() {
                    Some(byte) => Some(byte),
                    None => break,
                }
            };
            let job = &jobs[next];
            next += 1;
            let level_flags = match job.level {
                Level::Full => &flags[0],
                Level::Warm => &flags[1],
                Level::Cold => &flags[2],
            };
            match spawn_compiler(compiler, level_flags, job) {
                Ok(child) => {
                    implicit_free &= token.is_some();
                    running.push((child, job, token));
                }
                Err(e) => {
                    tokens.release(token);
                    let program = compiler.wrapper.as_ref().unwrap_or(&compiler.command[0]).to_string_lossy();
                    failures.push_str(&joined(&["error: `", &program, "` (", &compiler.origin, ") cannot be run: ", &not_run(&e), "\n"]));
                }
            }
        }
        if running.is_empty() {
            break;
        }
        if running.len() == 1 && (next == jobs.len() || !failures.is_empty()) {
            // The last compiler: nothing waits on it but this script.
            let _ = running[0].0.wait();
        } else {
            // A finished compiler's token goes back to the jobserver within
            // 2 ms, and a free one starts the next unit as soon.
            std::thread::sleep(Duration::from_millis(2));
        }
        let mut i = 0;
        while i < running.len() {
            match running[i].0.try_wait() {
                Ok(None) => i += 1,
                done => {
                    let (_, job, token) = running.swap_remove(i);
                    implicit_free |= token.is_none();
                    tokens.release(token);
                    let stderr = match fs::read_to_string(&job.stderr) {
                        Ok(stderr) => stderr,
                        Err(_) => String::new(),
                    };
                    match done {
                        Ok(Some(status)) if status.success() => {
                            // Shown with the build's output; a clean build prints nothing.
                            let mut at = 0;
                            while let Some(line) = next_piece(&stderr, &mut at, true) {
                                say(said, "warning=", line);
                            }
                        }
                        Ok(Some(status)) => failures.push_str(&joined(&[
                            "error: compiling the C++ core failed: ",
                            &job.unit.to_string_lossy(),
                            " (",
                            &shown(&status),
                            "):\n",
                            &stderr,
                        ])),
                        _ => failures.push_str(&joined(&["error: lost the compiler of ", &job.unit.to_string_lossy(), "\n"])),
                    }
                }
            }
        }
    }
    if !failures.is_empty() {
        stop(trimmed(&failures, false));
    }
}

fn spawn_compiler(compiler: &Compiler, flags: &[OsString], job: &Job) -> std::io::Result<Child> {
    let stderr = fs::File::create(&job.stderr)?;
    let mut cmd = match &compiler.wrapper {
        Some(wrapper) => command_of(wrapper, &compiler.command),
        None => command_of(&compiler.command[0], &compiler.command[1..]),
    };
    cmd.args(flags);
    if compiler.family.takes_cl_flags() {
        // /Tp: the unit is C++, and a path starting with `/` is not read as
        // an option (clang-cl on a Unix host).
        let mut unit = OsString::from("/Tp");
        unit.push(job.unit.as_os_str());
        let mut object = OsString::from("/Fo");
        object.push(job.object.as_os_str());
        cmd.arg(OsStr::new("/c")).arg(unit.as_os_str()).arg(object.as_os_str());
    } else {
        cmd.arg(OsStr::new("-c")).arg(job.unit.as_os_str()).arg(OsStr::new("-o")).arg(job.object.as_os_str());
    }
    cmd.stdin(Stdio::null()).stdout(Stdio::null()).stderr(stderr).spawn()
}

/// Archives the objects: `lib.exe`'s syntax for it and llvm-lib, `ar`'s for
/// any other archiver.
fn archive(ar: &[OsString], lib: &Path, jobs: &[Job]) {
    let stem = lower_stem(&ar[0]);
    let lib_syntax = stem.as_str() == "lib" || stem.as_str() == "llvm-lib" || stem.starts_with("llvm-lib-");
    let mut cmd = command_of(&ar[0], &ar[1..]);
    if lib_syntax {
        let mut out = OsString::from("/OUT:");
        out.push(lib.as_os_str());
        cmd.arg(OsStr::new("/NOLOGO")).arg(out.as_os_str());
    } else {
        cmd.arg(OsStr::new("crs")).arg(lib.as_os_str());
    }
    for job in jobs {
        cmd.arg(job.object.as_os_str());
    }
    let program = ar[0].to_string_lossy();
    match cmd.status() {
        Ok(status) if status.success() => {}
        Ok(status) => stop(&joined(&["error: archiving the C++ core failed: `", &program, "` exited with ", &shown(&status)])),
        Err(e) => stop(&joined(&[
            "error: the archiver `",
            &program,
            "` cannot be run: ",
            &not_run(&e),
            "\nhelp: set AR (HOST_AR when cross-compiling) to one",
        ])),
    }
}

/// The tokens of Cargo's jobserver (the protocol of CARGO_MAKEFLAGS: a pipe
/// or named fifo holding one byte per job beyond the first). Run by hand,
/// with no jobserver, the compilers run as many at once as `NUM_JOBS` says.
struct Tokens {
    source: TokenSource,
    most_at_once: usize,
}

enum TokenSource {
    #[cfg(unix)]
    Jobserver(jobserver::Client),
    /// How many more compilers may start, with no jobserver to ask.
    Counted(usize),
}

impl Tokens {
    fn from_cargo() -> Tokens {
        let jobs = cargo_jobs();
        let unowned = Tokens { source: TokenSource::Counted(jobs - 1), most_at_once: jobs };
        // A jobserver this script cannot take part in: Cargo's on Windows is
        // a named semaphore, which std cannot open; elsewhere its descriptors
        // may not have been passed on, or there is no /proc to open them by
        // (macOS, the BSDs: a dup of Cargo's cannot be made non-blocking).
        // Its tokens are then out of reach, and only the one every build
        // script holds is sure to be ours.
        let unreachable = Tokens { source: TokenSource::Counted(0), most_at_once: 1 };
        let makeflags = match env::var("CARGO_MAKEFLAGS") {
            Ok(flags) => flags,
            Err(_) => return unowned,
        };
        // The last one counts.
        let mut auth = None;
        let mut at = 0;
        while let Some(flag) = next_piece(&makeflags, &mut at, false) {
            if let Some(value) = flag.strip_prefix("--jobserver-auth=") {
                auth = Some(value);
            } else if let Some(value) = flag.strip_prefix("--jobserver-fds=") {
                auth = Some(value);
            }
        }
        let auth = match auth {
            Some(auth) => auth,
            None => return unowned,
        };
        #[cfg(unix)]
        {
            if let Some(client) = jobserver::Client::open(auth) {
                return Tokens { source: TokenSource::Jobserver(client), most_at_once: jobs };
            }
        }
        let _ = auth;
        unreachable
    }

    /// The most compilers that may ever run at once.
    fn most_at_once(&self) -> usize {
        self.most_at_once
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
        match (&mut self.source, token) {
            (_, None) => {}
            #[cfg(unix)]
            (TokenSource::Jobserver(client), Some(byte)) => client.release(byte),
            (TokenSource::Counted(left), Some(_)) => *left += 1,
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
                Some(path) => (super::joined(&[path]), super::joined(&[path])),
                None => {
                    let mut comma = 0;
                    while comma < auth.len() && auth.as_bytes()[comma] != b',' {
                        comma += 1;
                    }
                    if comma == auth.len() {
                        return None;
                    }
                    let (r, w) = (super::parse_number(&auth[..comma])?, super::parse_number(&auth[comma + 1..])?);
                    (super::joined(&["/proc/self/fd/", &super::shown(&r)]), super::joined(&["/proc/self/fd/", &super::shown(&w)]))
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
            // One byte: written whole or not at all.
            let _ = self.write.write(&[byte]);
        }
    }
}

