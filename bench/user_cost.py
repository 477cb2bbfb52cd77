#!/usr/bin/env python3
"""What a user pays for the macro, side by side in the same rounds:

    python3 bench/user_cost.py --cores 12,13      # the whole table, 7 rounds
    python3 bench/user_cost.py --rounds 2 --only clean,dep

Every timed command runs pinned to the two given cores (`taskset -c`), every
variant of a measurement once per round, in alternating order from round to
round; the table gives medians and minimums, and ratios to the measurement's
reference taken in the same rounds. Measurements (`--only` names them):

clean   the realistic crate (`bench/gen_crate.py --pairs 200 --per-trait 1`:
        about 3,800 `async fn`s and impls), clean `cargo build` (an empty
        target directory, the macro a registry dependency), with tamblet's
        core built by each C++ compiler, against bench/floor_boxed (a macro
        built on the usual parsing library that gives the same boxed output,
        checked item for item before anything is timed) and, for scale, the
        identity attribute (no rewriting: the crate's own `async fn`s).
edit    the same crate: `cargo check` after one body changed (dependencies
        built, incremental as in a user's dev build).
check   the 10,000-member bench crate: a full `cargo check` of the crate
        (dependencies built, CARGO_INCREMENTAL=0), against tamblet's output
        pasted as a plain crate (`tamblet-expand --no-rustfmt`, no macro).
expand  the same two crates: rustc's `parse_crate` + `macro_expand_crate`
        (`RUSTC_BOOTSTRAP=1 -Z time-passes`, with `-Z no-analysis`), the macro
        as the user's build compiled it.
dep     the dependency build: bench/run.py's tiny user crate (one trait of two
        methods) built clean with tamblet as a registry dependency
        (CARGO_INCREMENTAL=0), against bench/floor_parser.

Offline throughout (`--offline`, CARGO_NET_OFFLINE=true): the parsing-library
floors come from Debian's packaged sources (librust-syn-dev,
librust-quote-dev, librust-proc-macro2-dev, in /usr/share/cargo/registry).
Crates and target directories go to a temporary directory, removed at the
end (`--keep` keeps it); the tamblet-expand build is kept in target/bench/.
"""
import argparse
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402  (the table's shared helpers)

ROOT = run.ROOT
FLOOR_BOXED = os.path.join(run.BENCH, "floor_boxed")
FLOOR_IDENTITY = os.path.join(run.BENCH, "floor")

# name: (crate, registry version, directory, attribute path)
MACROS = {
    "tamblet": ("tamblet", "0.1.0", ROOT, "tamblet::tamblet"),
    "boxed": ("tamblet_floor_boxed", "0.0.0", FLOOR_BOXED, "tamblet_floor_boxed::boxed"),
    "identity": ("tamblet_floor", "0.0.0", FLOOR_IDENTITY, "tamblet_floor::identity"),
    "parser": ("tamblet_floor_parser", "0.0.0", run.FLOOR_PARSER, "tamblet_floor_parser::floor"),
}

SECTIONS = ("clean", "edit", "check", "expand", "dep")
# The statement the edit measurement changes: the first body of the crate.
EDITED = "let k = key.len() as u32;"

OFFLINE = {"CARGO_NET_OFFLINE": "true"}


def log(msg):
    print(msg, file=sys.stderr, flush=True)


def fail(msg):
    sys.exit(f"user_cost: {msg}")


class Bench:
    def __init__(self, work, cores, compilers):
        self.work = work
        self.cores = cores
        self.compilers = compilers  # [(label, CXX)]
        self.rustc = run.rustc_path()

    # ---------------------------------------------------------------- setup

    def pinned(self, cmd, timed):
        return ["taskset", "-c", self.cores, *cmd] if timed else cmd

    def cargo(self, args, crate, target, env, timed=False):
        """Runs cargo in `crate`; returns (wall s, CPU s, JSON messages)."""
        cmd = self.pinned(["cargo", *args, "--offline", "--message-format=json"], timed)
        full_env = dict(os.environ, CARGO_TARGET_DIR=target, **OFFLINE, **env)
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.monotonic()
        out = subprocess.run(cmd, cwd=crate, env=full_env, text=True, capture_output=True)
        wall = time.monotonic() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if out.returncode != 0:
            fail(f"`{' '.join(cmd)}` in {crate} failed:\n{out.stdout[-3000:]}\n{out.stderr[-3000:]}")
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        messages = [json.loads(line) for line in out.stdout.splitlines() if line.startswith("{")]
        return wall, cpu, messages

    def registry(self):
        """A directory registry of Debian's crates and the four macros; its
        Cargo configuration covers every crate under the work directory."""
        if not os.path.isdir(run.DEBIAN_REGISTRY):
            fail(f"{run.DEBIAN_REGISTRY} is missing: apt-get install librust-syn-dev "
                 "librust-quote-dev librust-proc-macro2-dev")
        log("packaging the macros into a local registry ...")
        crates = [(name, version, path) for name, version, path, _ in MACROS.values()]
        run.local_registry(os.path.join(self.work, "crates"), crates)

    def user_crate(self, name, macro, source, incremental=True):
        """A user crate depending on `macro` (None: no dependency)."""
        d = os.path.join(self.work, name)
        os.makedirs(os.path.join(d, "src"))
        deps = ""
        if macro:
            crate, version, _, _ = MACROS[macro]
            deps = f'{crate} = "={version}"\n'
        with open(os.path.join(d, "Cargo.toml"), "w") as f:
            f.write(f'[package]\nname = "{name}"\nversion = "0.0.0"\nedition = "2021"\n'
                    f"publish = false\n\n[dependencies]\n{deps}\n[workspace]\n")
        with open(os.path.join(d, "src", "lib.rs"), "w") as f:
            f.write(source)
        env = {} if incremental else {"CARGO_INCREMENTAL": "0"}
        run.sh(["cargo", "generate-lockfile", "--offline"], cwd=d, env=dict(os.environ, **OFFLINE, **env))
        return d, env

    def generated(self, args, use):
        out = os.path.join(self.work, "gen.rs")
        run.sh([sys.executable, run.GEN, *args, "--use", use, out])
        with open(out) as f:
            return f.read()

    def setup(self, sections):
        self.registry()
        self.variants = {}  # section: [(label, crate dir, env, reference?)]
        self.source_of = {}
        real_args = ["--pairs", "200", "--per-trait", "1"]
        if {"clean", "edit"} & sections:
            real = {}
            for macro in ("tamblet", "boxed", "identity"):
                text = self.generated(real_args, MACROS[macro][3])
                real[macro] = self.user_crate(f"real-{macro}", macro, text)
                self.source_of[real[macro][0]] = text
            rows = self.tamblet_rows(real["tamblet"])
            rows += [("parsing-library macro, same boxed output", *real["boxed"], True),
                     ("identity attribute (no rewriting)", *real["identity"], False)]
            for s in ("clean", "edit"):
                if s in sections:
                    self.variants[s] = rows
        if {"check", "expand"} & sections:
            annotated = self.generated(["--members", "10000"], "tamblet::tamblet")
            big = self.user_crate("big-tamblet", "tamblet", annotated, incremental=False)
            source = self.pasted_as_source(annotated)
            plain = self.user_crate("big-source", None, source, incremental=False)
            rows = self.tamblet_rows(big) + [("the output compiled as source", *plain, True)]
            for s in ("check", "expand"):
                if s in sections:
                    self.variants[s] = rows
        if "dep" in sections:
            tiny = self.user_crate("dep-tamblet", "tamblet", f"#[tamblet::tamblet]\n{run.USER_TRAIT}",
                                   incremental=False)
            floor = self.user_crate("dep-parser", "parser",
                                    f"#[tamblet_floor_parser::floor]\n{run.USER_TRAIT}", incremental=False)
            self.variants["dep"] = self.tamblet_rows(tiny) + [("parsing-library macro", *floor, True)]
        self.prepare(sections)

    def tamblet_rows(self, crate):
        d, env = crate
        return [(f"tamblet ({label})", d, dict(env, CXX=cxx), False) for label, cxx in self.compilers]

    def pasted_as_source(self, annotated):
        """tamblet-expand's output of the crate, without the macro's import."""
        log("building tamblet-expand (kept in target/bench/) ...")
        tool = run.expand_tool()
        path = os.path.join(self.work, "annotated.rs")
        with open(path, "w") as f:
            f.write(annotated)
        expanded = run.sh([tool, "--no-rustfmt", path]).stdout
        lines = [l for l in expanded.splitlines(keepends=True)
                 if l.strip() not in ("use tamblet::tamblet as tamblet;", "use tamblet::tamblet;")]
        if len(lines) != len(expanded.splitlines()) - 1:
            fail("the expansion's import of the macro was not found once")
        return "".join(lines)

    def target(self, section, label):
        safe = "".join(c if c.isalnum() else "-" for c in label)
        return os.path.join(self.work, "target", f"{section}-{safe}")

    def prepare(self, sections):
        """Builds what the incremental measurements start from, and checks the
        boxed floor's output against tamblet's."""
        self.libs = {}
        for s in ("edit", "check", "expand"):
            if s not in sections:
                continue
            for label, d, env, _ in self.variants[s]:
                log(f"preparing {s}: {label} ...")
                # `expand` reuses the check's build of the same crate.
                target = self.target("check" if s == "expand" else s, label)
                _, _, messages = self.cargo(["check"], d, target, env)
                self.libs[(s, label)] = proc_macro_lib(messages)
                if s == "edit":  # the first edit also builds the incremental cache
                    self.edit_once(d, target, env, 0)
        if "edit" in sections:
            self.check_same_output()

    def check_same_output(self):
        """The fair floor must give the realistic crate tamblet's output: the
        crates as rustc prints them expanded, the macro's import aside."""
        log("checking that the boxed floor expands the crate as tamblet does ...")
        expanded = {}
        for macro in ("tamblet", "boxed"):
            label, d, _, _ = next(r for r in self.variants["edit"] if r[1].endswith(f"real-{macro}"))
            crate, _, _, path = MACROS[macro]
            out = subprocess.run([self.rustc, "--edition", "2021", "--crate-type", "lib",
                                  "-Z", "unpretty=expanded", "--extern", f"{crate}={self.libs[('edit', label)]}",
                                  os.path.join(d, "src", "lib.rs")],
                                 text=True, capture_output=True, env=dict(os.environ, RUSTC_BOOTSTRAP="1"))
            if out.returncode != 0:
                fail(f"rustc -Z unpretty=expanded failed for {label}:\n{out.stderr[-3000:]}")
            lines = out.stdout.splitlines(keepends=True)
            kept = [l for l in lines if l.strip() != f"use {path} as tamblet;"]
            if len(kept) != len(lines) - 1:
                fail(f"`use {path} as tamblet;` not found once in the expansion for {label}")
            expanded[macro] = "".join(kept)
        if expanded["tamblet"] != expanded["boxed"]:
            for macro, text in expanded.items():
                with open(os.path.join(self.work, f"shape.{macro}.rs"), "w") as f:
                    f.write(text)
            fail(f"bench/floor_boxed no longer gives tamblet's output: compare shape.tamblet.rs "
                 f"and shape.boxed.rs in {self.work} (--keep keeps them)")

    # ------------------------------------------------------------ measuring

    def measure(self, section, label, d, env, edit_number):
        if section in ("clean", "dep"):
            target = self.target(section, label)
            shutil.rmtree(target, ignore_errors=True)
            wall, cpu, _ = self.cargo(["build"], d, target, env, timed=True)
            return wall, cpu
        if section == "edit":
            return self.edit_once(d, self.target(section, label), env, edit_number, timed=True)
        if section == "check":
            os.utime(os.path.join(d, "src", "lib.rs"))
            wall, cpu, messages = self.cargo(["check"], d, self.target(section, label), env, timed=True)
            rebuilt_only_the_crate(messages, os.path.basename(d))
            return wall, cpu
        return self.expand_time(d, self.libs[(section, label)], env)

    def edit_once(self, d, target, env, number, timed=False):
        text = self.source_of[d]
        if EDITED not in text:
            fail(f"the edited statement `{EDITED}` is not in the generated crate")
        with open(os.path.join(d, "src", "lib.rs"), "w") as f:
            f.write(text.replace(EDITED, f"let k = key.len() as u32 + {number};", 1))
        wall, cpu, messages = self.cargo(["check"], d, target, env, timed=timed)
        rebuilt_only_the_crate(messages, os.path.basename(d))
        return wall, cpu

    def expand_time(self, d, lib, env):
        cmd = [self.rustc, "--edition", "2021", "--crate-type", "lib", "--emit=metadata",
               "-o", os.path.join(self.work, "expand.rmeta"), os.path.join(d, "src", "lib.rs"),
               "-Z", "no-analysis", "-Z", "time-passes", "-Z", "time-passes-format=json"]
        if lib:
            cmd += ["--extern", f"tamblet={lib}"]
        out = subprocess.run(self.pinned(cmd, True), text=True, capture_output=True,
                             env=dict(os.environ, RUSTC_BOOTSTRAP="1", **env))
        if out.returncode != 0:
            fail(f"rustc failed: {' '.join(cmd)}\n{out.stderr[-3000:]}")
        passes = {}
        for line in out.stderr.splitlines():
            if line.startswith("time: {"):
                p = json.loads(line[len("time: "):])
                passes[p["pass"]] = p["time"]
        if "parse_crate" not in passes or "macro_expand_crate" not in passes:
            fail("no parse_crate or macro_expand_crate in rustc's -Z time-passes output")
        return passes["parse_crate"] + passes["macro_expand_crate"], passes["macro_expand_crate"]

    def rounds(self, sections, count):
        times = {(s, label): [] for s in sections for label, _, _, _ in self.variants[s]}
        edit_number = 1
        for r in range(count):
            log(f"round {r + 1} of {count} ...")
            for s in sections:
                rows = self.variants[s] if r % 2 == 0 else list(reversed(self.variants[s]))
                for label, d, env, _ in rows:
                    times[(s, label)].append(self.measure(s, label, d, env, edit_number))
                    edit_number += 1
        return times


def proc_macro_lib(messages):
    """The proc-macro library a cargo run built (None if the crate has none)."""
    for msg in messages:
        if msg.get("reason") == "compiler-artifact" and "proc-macro" in msg["target"]["kind"]:
            for f in msg["filenames"]:
                if f.endswith((".so", ".dylib", ".dll")):
                    return f
    return None


def rebuilt_only_the_crate(messages, crate):
    """A timed incremental run must compile the user's crate and nothing else."""
    for msg in messages:
        if msg.get("reason") != "compiler-artifact":
            continue
        name = msg["target"]["name"].replace("_", "-")
        if name == crate and msg["fresh"]:
            fail(f"cargo took {crate} as fresh: the timed run compiled nothing")
        if name != crate and not msg["fresh"]:
            fail(f"cargo rebuilt {name} in a timed run of {crate}'s check")


# ---------------------------------------------------------------- report

TITLES = {
    "clean": "The realistic crate (`gen_crate.py --pairs 200 --per-trait 1`), clean `cargo build`",
    "edit": "The realistic crate, `cargo check` after one body changed",
    "check": "The 10,000-member crate, full `cargo check` (CARGO_INCREMENTAL=0)",
    "expand": "The 10,000-member crate, rustc's parse + `macro_expand_crate` (`-Z no-analysis`)",
    "dep": "The dependency build: the tiny crate, clean `cargo build` (registry, CARGO_INCREMENTAL=0)",
}

# (section, tamblet row's compiler label or None for every compiler, bound)
TARGETS = [
    ("dep", "g++", 0.55),
    ("dep", "clang", 0.65),
    ("clean", None, 0.85),
    ("expand", None, 1.30),
    ("check", None, 1.01),
]


def report(bench, sections, times, count):
    med = statistics.median
    rounds = "1 round" if count == 1 else f"{count} alternating rounds"
    print(f"# What a user pays ({rounds}, `taskset -c {bench.cores}`)\n")
    print(f"- commit: {commit()}")
    print(f"- {first_line(['rustc', '--version'])}; "
          + "; ".join(f"{label}: {first_line([cxx, '--version'])}" for label, cxx in bench.compilers))
    print(f"- {time.strftime('%Y-%m-%d %H:%M %Z')}, load average {os.getloadavg()[0]:.1f} at the end")
    ratios = {}
    for s in sections:
        rows = bench.variants[s]
        ref_label = next(label for label, _, _, ref in rows if ref)
        ref = times[(s, ref_label)]
        expand = s == "expand"
        print(f"\n## {TITLES[s]}\n")
        if expand:
            print("| variant | parse + expand s, median (min) | of which macro_expand_crate, median | "
                  "/ source, median (min) |")
        else:
            print("| variant | wall s, median (min) | CPU s, median | / reference, wall median (min) | "
                  "CPU |")
        print("|---|---|---|---|---|" if not expand else "|---|---|---|---|")
        ref_w, ref_c = [w for w, _ in ref], [c for _, c in ref]
        for label, _, _, is_ref in rows:
            t = times[(s, label)]
            w, c = [x for x, _ in t], [y for _, y in t]
            ratio = med(w) / med(ref_w), min(w) / min(ref_w)
            ratios[(s, label)] = ratio
            name = f"**{label}** (reference)" if is_ref else label
            if expand:
                print(f"| {name} | {med(w):.3f} ({min(w):.3f}) | {med(c):.3f} | {ratio[0]:.2f} ({ratio[1]:.2f}) |")
            else:
                print(f"| {name} | {med(w):.2f} ({min(w):.2f}) | {med(c):.2f} | {ratio[0]:.2f} ({ratio[1]:.2f}) | "
                      f"{med(c) / med(ref_c):.2f} |")
    summary(bench, sections, times)
    if not any(s in sections for s, _, _ in TARGETS):
        return
    print("\n## Targets (ratios of medians; min in parentheses)\n")
    print("| measurement | tamblet | ratio | target | holds |")
    print("|---|---|---|---|---|")
    for s, compiler, bound in TARGETS:
        if s not in sections:
            continue
        for label, cxx in bench.compilers:
            if compiler and not label.startswith(compiler):
                continue
            r = ratios[(s, f"tamblet ({label})")]
            print(f"| {s} | {label} | {r[0]:.3f} ({r[1]:.3f}) | ≤ {bound:.2f} | "
                  f"{'yes' if r[0] <= bound else 'no'} |")


SHORT = {
    "clean": "realistic crate, clean `cargo build`",
    "edit": "realistic crate, `cargo check` after one body changed",
    "check": "10,000 members, full `cargo check`",
    "expand": "10,000 members, parse + `macro_expand_crate`",
    "dep": "the dependency build (tiny crate)",
}


def summary(bench, sections, times):
    """Every measurement on one line: the reference, then tamblet with each
    compiler and its ratio to the reference (medians; minimums in parentheses)."""
    med = statistics.median
    head = "".join(f" tamblet ({label}), s | / reference |" for label, _ in bench.compilers)
    print(f"\n## Summary (seconds, median (min); ratios of medians)\n")
    print(f"| measurement | reference | reference, s |{head}")
    print("|---|---|---|" + "---|---|" * len(bench.compilers))
    for s in sections:
        rows = bench.variants[s]
        ref_label = next(label for label, _, _, ref in rows if ref)
        ref = [w for w, _ in times[(s, ref_label)]]
        digits = 3 if s == "expand" else 2
        cell = lambda xs: f"{med(xs):.{digits}f} ({min(xs):.{digits}f})"
        line = f"| {SHORT[s]} | {ref_label} | {cell(ref)} |"
        for label, _ in bench.compilers:
            t = [w for w, _ in times[(s, f"tamblet ({label})")]]
            line += f" {cell(t)} | {med(t) / med(ref):.2f} |"
        print(line)


def first_line(cmd):
    try:
        return run.sh(cmd).stdout.splitlines()[0]
    except (OSError, subprocess.CalledProcessError, IndexError):
        return f"{cmd[0]}: not found"


def commit():
    head = first_line(["git", "-C", ROOT, "rev-parse", "--short=12", "HEAD"])
    dirty = subprocess.run(["git", "-C", ROOT, "status", "--porcelain", "--untracked-files=no"],
                           text=True, capture_output=True).stdout.strip()
    return head + (" (with uncommitted changes)" if dirty else "")


def other_cores(cores):
    """The cores the untimed work may use: all but the timed ones (all if
    none is left)."""
    timed = set()
    for part in cores.split(","):
        a, _, b = part.partition("-")
        timed.update(range(int(a), int(b or a) + 1))
    allowed = os.sched_getaffinity(0)
    return (allowed - timed) or allowed


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--cores", default="12,13", help="the cores every timed command runs on (taskset -c)")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--only", default=",".join(SECTIONS), help=f"measurements, of {','.join(SECTIONS)}")
    ap.add_argument("--compilers", default="g++=g++,clang=clang++",
                    help="LABEL=CXX pairs tamblet's core is built with (default g++=g++,clang=clang++)")
    ap.add_argument("--json", metavar="FILE", help="also write every timing to FILE")
    ap.add_argument("--keep", action="store_true", help="keep the work directory")
    a = ap.parse_args()
    sections = [s for s in SECTIONS if s in a.only.split(",")]
    unknown = set(a.only.split(",")) - set(SECTIONS)
    if unknown or not sections:
        ap.error(f"--only takes {','.join(SECTIONS)}")
    compilers = [tuple(pair.split("=", 1)) for pair in a.compilers.split(",")]
    if any(len(p) != 2 for p in compilers) or not any(l.startswith("g++") for l, _ in compilers):
        ap.error("--compilers: LABEL=CXX pairs, one labelled g++")
    os.makedirs(run.WORK, exist_ok=True)
    work = tempfile.mkdtemp(prefix="tamblet-user-cost-")
    try:
        bench = Bench(work, a.cores, compilers)
        # Setup builds (and what they start) keep off the timed cores.
        allowed = os.sched_getaffinity(0)
        os.sched_setaffinity(0, other_cores(a.cores))
        bench.setup(set(sections))
        os.sched_setaffinity(0, allowed)
        times = bench.rounds(sections, a.rounds)
        if a.json:
            with open(a.json, "w") as f:
                json.dump({f"{s} / {label}": t for (s, label), t in times.items()}, f, indent=1)
        report(bench, sections, times, a.rounds)
    finally:
        if a.keep:
            log(f"work directory kept: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
