#!/usr/bin/env python3
"""The performance table of tamblet, in one command:

    python3 bench/run.py            # everything (a few minutes)
    python3 bench/run.py --quick    # fewer runs, for a first look

1. Expansion inside rustc: `macro_expand_crate` of generated crates (about
   1 000 and 10 000 `async fn` members) with tamblet, with the floors of
   bench/floor (`identity` returns the item; `copy` rebuilds every token) and
   with no macro at all. Min and median of several runs, interleaved, so the
   ratios compare runs made under the same load.
2. The core alone: bench/expand_bench.cpp over the same items (tokens/s), and
   the growth of one invocation from 1x to 16x its size.
3. Clean build of a user's crate (`cargo build`, empty target directory, two
   cores: `--cores`, default `taskset -c 0,1`) that depends on tamblet, against
   the same crate depending on bench/floor_parser, an attribute macro built on
   the usual parsing library (Debian's packaged sources, offline), in
   alternating rounds: both as a registry dependency (the packaged crates in a
   local directory registry; non-incremental) and as a path dependency;
   `--also CHECKOUT` adds tamblet from another checkout to the same rounds.
   Then cargo's timeline of one build: where the time goes.
4. Bridge share: instructions (callgrind) of one rustc run on the 1 000-member
   crate, split into the host's conversions, the core and the compiler.
5. Clean build of the crate by C++ optimisation level, with the core's speed at
   each; the heaviest translation units.

Every figure is also given as a ratio to a floor measured in the same run.
Work files go to target/bench/ (the crate and the floors are built there with
Cargo's default dev profile, as a user's build compiles a proc macro).
"""
import argparse
import json
import resource
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BENCH = os.path.join(ROOT, "bench")
WORK = os.path.join(ROOT, "target", "bench")
GEN = os.path.join(BENCH, "gen_crate.py")


def sh(cmd, **kw):
    return subprocess.run(cmd, check=True, text=True, capture_output=True, **kw)


def log(msg):
    print(msg, file=sys.stderr, flush=True)


def cargo_build_dylib(manifest_dir, target_dir, name):
    """Builds a proc-macro crate (dev profile) and returns its library."""
    out = sh(["cargo", "build", "--offline", "--message-format=json"], cwd=manifest_dir,
             env=dict(os.environ, CARGO_TARGET_DIR=target_dir)).stdout
    for line in out.splitlines():
        msg = json.loads(line)
        if msg.get("reason") == "compiler-artifact" and msg["target"]["name"] == name:
            for f in msg["filenames"]:
                if f.endswith((".so", ".dylib", ".dll")):
                    return f
    sys.exit(f"no library built for {name}")


def rustc_path():
    sysroot = sh(["rustc", "--print", "sysroot"]).stdout.strip()
    return os.path.join(sysroot, "bin", "rustc")  # the real one, not a proxy


def generate(path, *args):
    sh([sys.executable, GEN, *args, path])


# --------------------------------------------------------------------------
# 1. Expansion inside rustc


VARIANTS = [
    # name, --use path for gen_crate.py (None: no macro), which library
    ("none", None, None),
    ("identity", "tamblet_floor::identity", "floor"),
    ("copy", "tamblet_floor::copy", "floor"),
    ("tamblet", "tamblet::tamblet", "tamblet"),
    # The identity macro on tamblet's own output: what the compiler spends on
    # an output of that size (handing it over, taking it back, parsing it)
    # when the macro does no work and builds no token.
    ("identity on output", "expanded", "floor"),
]


def variant_source(members, name, use):
    """Writes the crate of one variant and returns its path."""
    src = os.path.join(WORK, f"crate_{members}_{name.replace(' ', '_')}.rs")
    if use != "expanded":
        generate(src, "--members", str(members), *(["--use", use] if use else ["--no-macro"]))
        return src
    annotated = variant_source(members, "tamblet", "tamblet::tamblet")
    expanded = sh([expand_tool(), "--no-rustfmt", annotated]).stdout
    # The tool's own layout starts every top-level item on a line of its own.
    expanded = expanded.replace("use tamblet::tamblet as tamblet;",
                                "use tamblet_floor::identity as tamblet;", 1)
    expanded = re.sub(r"^(pub trait |impl)", r"#[tamblet]\n\1", expanded, flags=re.M)
    with open(src, "w") as f:
        f.write(expanded)
    return src


def expand_tool():
    build = os.path.join(WORK, "cmake" + shipped_opt().replace(" ", ""))
    sh(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=", f"-DCMAKE_CXX_FLAGS={shipped_opt()}"])
    sh(["cmake", "--build", build, "--target", "tamblet-expand", "-j4"])
    return os.path.join(build, "tools", "tamblet-expand")


def rustc_cmd(rustc, src, lib, libs):
    cmd = [rustc, "--edition", "2021", "--crate-type", "lib", "--emit=metadata",
           "-o", os.path.join(WORK, "out.rmeta"), src, "-Z", "no-analysis"]
    if lib == "floor":
        cmd += ["--extern", f"tamblet_floor={libs['floor']}"]
    elif lib == "tamblet":
        cmd += ["--extern", f"tamblet={libs['tamblet']}"]
    return cmd


def expand_time(cmd):
    out = subprocess.run(cmd + ["-Z", "time-passes", "-Z", "time-passes-format=json"],
                         text=True, capture_output=True, env=dict(os.environ, RUSTC_BOOTSTRAP="1"))
    if out.returncode != 0:
        sys.exit(f"rustc failed: {' '.join(cmd)}\n{out.stderr[-3000:]}")
    for line in out.stderr.splitlines():
        if line.startswith("time: {") and '"macro_expand_crate"' in line:
            return json.loads(line[len("time: "):])["time"]
    sys.exit("no macro_expand_crate in rustc's -Z time-passes output")


def bench_rustc(sizes, runs, libs, rustc):
    rows = []
    for members in sizes:
        srcs = {}
        for name, use, lib in VARIANTS:
            srcs[name] = rustc_cmd(rustc, variant_source(members, name, use), lib, libs)
        for name, cmd in srcs.items():  # warm-up: page cache, libraries
            expand_time(cmd)
        times = {name: [] for name in srcs}
        for _ in range(runs):
            for name, cmd in srcs.items():
                times[name].append(expand_time(cmd))
        rows.append((members, times))
    return rows


def print_rustc(rows, runs):
    print(f"\n## 1. Expansion inside rustc (`macro_expand_crate`, {runs} runs each, interleaved)\n")
    print("| crate | macro | min ms | median ms | min / identity | median / identity | min / no macro |")
    print("|---|---|---|---|---|---|---|")
    for members, times in rows:
        base = min(times["identity"])
        base_med = statistics.median(times["identity"])
        none = min(times["none"])
        for name, _, _ in VARIANTS:
            t = times[name]
            print(f"| {members} members | {name} | {min(t) * 1e3:.1f} | {statistics.median(t) * 1e3:.1f} | "
                  f"{min(t) / base:.2f} | {statistics.median(t) / base_med:.2f} | {min(t) / none:.2f} |")
        floor = min(times["identity on output"])
        print(f"| {members} members | tamblet / identity on output | | | "
              f"{min(times['tamblet']) / floor:.2f} | "
              f"{statistics.median(times['tamblet']) / statistics.median(times['identity on output']):.2f} | |")


# --------------------------------------------------------------------------
# 2. The core alone


def shipped_opt():
    """The level build.rs gives g++ (the compiler here)."""
    with open(os.path.join(ROOT, "build.rs")) as f:
        m = re.search(r'const GCC_OPT: &str = "([^"]*)"', f.read())
    return m.group(1) if m else "-O1"


def build_core_bench(opt=None):
    opt = opt or shipped_opt()
    build = os.path.join(WORK, "cmake" + opt.replace(" ", ""))
    sh(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=", f"-DCMAKE_CXX_FLAGS={opt}"])
    sh(["cmake", "--build", build, "--target", "tamblet_expand_bench", "-j4"])
    return os.path.join(build, "bench", "tamblet_expand_bench")


def run_core_bench(exe, files, min_time, core=None):
    pin = ["taskset", "-c", core] if core else []
    out = sh([*pin, exe, "--min-time", str(min_time), *files]).stdout
    rows = []
    for line in out.splitlines():
        f = line.split()
        rows.append(dict(file=f[0], tokens=int(f[1]), items=int(f[2]), best=int(f[3]) / 1e9,
                         median=int(f[4]) / 1e9, reuse_tokens=int(f[5]), reuse_groups=int(f[6]),
                         reused_input=int(f[7]), new_tokens=int(f[8]), new_groups=int(f[9]),
                         repeats=int(f[10])))
    return rows


def bench_core(sizes, min_time):
    exe = build_core_bench()
    files = []
    for members in sizes:
        path = os.path.join(WORK, f"items_{members}.rs")
        generate(path, "--members", str(members), "--no-macro", "--items-only")
        files.append(path)
    crates = run_core_bench(exe, files, min_time)
    # Growth of one invocation: one trait and one impl whose member list grows.
    growth_files = []
    for k in (1, 2, 4, 8, 16):
        path = os.path.join(WORK, f"growth_{k}.rs")
        generate(path, "--pairs", "1", "--per-trait", str(4 * k), "--no-macro", "--items-only")
        growth_files.append(path)
    growth = run_core_bench(exe, growth_files, min_time)
    # Instructions inside the core, which machine load does not change.
    instructions = [core_profile(exe, f) if shutil.which("valgrind") else (None, None) for f in growth_files]
    return sizes, crates, growth, instructions


def l2_geometry():
    """This machine's L2 cache as valgrind's --LL argument (size,ways,line)."""
    base = "/sys/devices/system/cpu/cpu0/cache/index2/"
    try:
        read = lambda name: open(base + name).read().strip()
        size = read("size")
        size = int(size[:-1]) * 1024 if size.endswith("K") else int(size)
        return f"{size},{read('ways_of_associativity')},{read('coherency_line_size')}"
    except (OSError, ValueError):
        return "1048576,8,64"


def core_profile(exe, path):
    """Instructions executed inside tamblet_expand for one pass over `path`,
    and the data reads and writes among them that miss a simulated L2 cache
    of this machine's size (valgrind's last level set to the L2)."""
    out = os.path.join(WORK, "callgrind.core")
    subprocess.run(["valgrind", "--tool=callgrind", "--toggle-collect=tamblet_expand",
                    "--cache-sim=yes", f"--LL={l2_geometry()}",
                    f"--callgrind-out-file={out}", exe, "--min-time", "0", path],
                   check=True, capture_output=True)
    total = sh(["callgrind_annotate", out]).stdout
    events = re.search(r"^Events shown:\s+(.*)$", total, re.M)
    totals = re.search(r"^(.*)PROGRAM TOTALS", total, re.M)
    if not events or not totals:
        return None, None
    names = events.group(1).split()
    values = [int(v.replace(",", "")) for v in re.findall(r"([\d,]+) \([^)]*\)", totals.group(1))]
    counts = dict(zip(names, values))
    passes = 5  # the bench's fewest passes, which --min-time 0 gives
    return counts.get("Ir", 0) / passes, (counts.get("DLmr", 0) + counts.get("DLmw", 0)) / passes


def print_core(core):
    sizes, crates, growth, instructions = core
    print(f"\n## 2. The core alone (load + parse + expand + print + encode, C++ at {shipped_opt()})\n")
    print("| input | tokens | invocations | best ms | median ms | Mtokens/s | output: REUSE tokens | "
          "REUSE groups | input tokens handed back as compiler objects | new tokens built | new groups "
          "built | REPEAT of a built group |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for members, r in zip(sizes, crates):
        print(f"| {members} members | {r['tokens']} | {r['items']} | {r['best'] * 1e3:.2f} | "
              f"{r['median'] * 1e3:.2f} | {r['tokens'] / r['best'] / 1e6:.1f} | {r['reuse_tokens']} | "
              f"{r['reuse_groups']} | {r['reused_input']} ({100 * r['reused_input'] / r['tokens']:.0f} %) | "
              f"{r['new_tokens']} | {r['new_groups']} | {r['repeats']} |")
    print("\nGrowth of one invocation (one trait + its impl):\n")
    print("| size | tokens | tokens / 1x tokens | best ms | time / 1x time | M instructions | "
          "instructions / 1x | L2 misses (simulated), thousands | L2 misses / 1x |")
    print("|---|---|---|---|---|---|---|---|---|")
    g0, (i0, m0) = growth[0], instructions[0]
    for k, r, (ins, miss) in zip((1, 2, 4, 8, 16), growth, instructions):
        ins_cols = f"{ins / 1e6:.1f} | {ins / i0:.2f}" if ins and i0 else "- | -"
        ins_cols += f" | {miss / 1e3:.0f} | {miss / m0:.1f}" if miss and m0 else " | - | -"
        print(f"| {k}x | {r['tokens']} | {r['tokens'] / g0['tokens']:.2f} | {r['best'] * 1e3:.3f} | "
              f"{r['best'] / g0['best']:.2f} | {ins_cols} |")


# --------------------------------------------------------------------------
# 3. Clean builds


def cpu_of(cmd, cwd, env):
    """Wall and CPU seconds (user + system, all processes) of one command."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    sh(cmd, cwd=cwd, env=env)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def clean_build(manifest_dir, release, cores, extra_env=None):
    """Wall and CPU seconds of `cargo build` from an empty target directory."""
    target = os.path.join(WORK, "clean-build")
    shutil.rmtree(target, ignore_errors=True)
    cmd = ["cargo", "build", "--offline", "-q"] + (["--release"] if release else [])
    if cores:
        cmd = ["taskset", "-c", cores] + cmd
    env = dict(os.environ, CARGO_TARGET_DIR=target, **(extra_env or {}))
    return cpu_of(cmd, manifest_dir, env)


# Debian's packaged crate sources (librust-syn-dev and the crates it needs):
# the parsing-library floor is built from them, offline.
DEBIAN_REGISTRY = "/usr/share/cargo/registry"
FLOOR_PARSER = os.path.join(BENCH, "floor_parser")
USER_TRAIT = """pub trait Store {
    async fn get(&self, key: &str) -> Option<u32>;
    async fn put(&mut self, key: String, value: u32);
}
"""
# The user crates: one per macro crate and kind of dependency.
USERS = {
    # name: (macro crate, its registry version, its path, attribute)
    "tamblet": ("tamblet", "0.1.0", ROOT, "tamblet::tamblet"),
    "floor": ("tamblet_floor_parser", "0.0.0", FLOOR_PARSER, "tamblet_floor_parser::floor"),
}


def package_into(registry, crate_dir, name, version):
    """Puts a crate into a local directory registry the way a registry ships it."""
    dest = os.path.join(registry, f"{name}-{version}")
    out = os.path.join(WORK, "package")
    sh(["cargo", "package", "--offline", "--allow-dirty", "--no-verify", "-q", "--target-dir", out,
        *cargo_source_args(DEBIAN_REGISTRY)], cwd=crate_dir)
    crate = os.path.join(out, "package", f"{name}-{version}.crate")
    sh(["tar", "-xzf", crate, "-C", registry])
    with open(os.path.join(dest, ".cargo-checksum.json"), "w") as f:
        f.write('{"package":null,"files":{}}')


def cargo_source_args(directory):
    """Cargo's options that replace crates.io with a local directory."""
    return ["--config", 'source.crates-io.replace-with="local"',
            "--config", f'source.local.directory="{directory}"']


def local_registry(path, crates):
    """A directory registry of Debian's crates and `crates` (name, version, dir)."""
    os.makedirs(path)
    for entry in os.listdir(DEBIAN_REGISTRY):
        os.symlink(os.path.join(DEBIAN_REGISTRY, entry), os.path.join(path, entry))
    for name, version, crate_dir in crates:
        package_into(path, crate_dir, name, version)
    # Read by every cargo run in the directories below.
    os.makedirs(os.path.join(path, "..", ".cargo"), exist_ok=True)
    with open(os.path.join(path, "..", ".cargo", "config.toml"), "w") as f:
        f.write(f'[source.crates-io]\nreplace-with = "local"\n\n[source.local]\ndirectory = "{path}"\n')


def user_crates(users):
    """Writes the user crates; returns {(macro, kind): (dir, environment)}."""
    base = os.path.join(WORK, "users")
    shutil.rmtree(base, ignore_errors=True)
    crates = {}
    for user, (name, version, path, attr) in users.items():
        # One registry per user: `--also` adds a second crate of the same name.
        local_registry(os.path.join(base, user, "crates"), [(name, version, path)])
        for kind in ("registry", "path"):
            d = os.path.join(base, user, kind)
            os.makedirs(os.path.join(d, "src"))
            dep = f'"={version}"' if kind == "registry" else f'{{ path = "{path}" }}'
            with open(os.path.join(d, "Cargo.toml"), "w") as f:
                f.write(f'[package]\nname = "user-{user}-{kind}"\nversion = "0.0.0"\n'
                        f'edition = "2021"\npublish = false\n\n[dependencies]\n{name} = {dep}\n\n'
                        "[workspace]\n")
            with open(os.path.join(d, "src", "lib.rs"), "w") as f:
                f.write(f"#[{attr}]\n{USER_TRAIT}")
            # A registry dependency builds without incremental compilation.
            env = {"CARGO_INCREMENTAL": "0"} if kind == "registry" else {}
            sh(["cargo", "generate-lockfile", "--offline"], cwd=d, env=dict(os.environ, **env))
            crates[(user, kind)] = (d, env)
    return crates


def best(runs):
    """The run with the least wall time."""
    return min(runs)


def cpp_sources():
    srcs = []
    for d in ("src", "syntax", "bridge"):
        if not os.path.isdir(os.path.join(ROOT, d)):
            continue
        for f in sorted(os.listdir(os.path.join(ROOT, d))):
            if f.endswith(".cpp"):
                srcs.append(os.path.join(d, f))
    return srcs


def tu_times(opt):
    """Compile time of each translation unit alone, one at a time."""
    cxx = os.environ.get("CXX", "c++")
    out = os.path.join(WORK, "tu.o")
    times = []
    for src in cpp_sources():
        start = time.monotonic()
        sh([cxx, "-std=c++20", "-fPIC", "-Wall", "-Wextra", *opt.split(), "-I", ROOT, "-I",
            os.path.join(ROOT, "include"), "-c", os.path.join(ROOT, src), "-o", out])
        times.append((time.monotonic() - start, src))
    return times


def bench_users(runs, cores, also=None):
    """Clean builds of the user crates, tamblet and the floor in alternating rounds."""
    users = dict(USERS)
    if also:
        users["also"] = ("tamblet", "0.1.0", os.path.abspath(also), "tamblet::tamblet")
    crates = user_crates(users)
    times = {key: [] for key in crates}
    for _ in range(runs):
        for key, (d, env) in crates.items():
            times[key].append(clean_build(d, False, cores, env))
    return times, crates


def timeline(crate, cores):
    """Cargo's own timing of one clean build: (unit, start s, duration s)."""
    d, env = crate
    target = os.path.join(WORK, "clean-build")
    shutil.rmtree(target, ignore_errors=True)
    sh(["taskset", "-c", cores, "cargo", "build", "--offline", "-q", "--timings"], cwd=d,
       env=dict(os.environ, CARGO_TARGET_DIR=target, **env))
    with open(os.path.join(target, "cargo-timings", "cargo-timing.html")) as f:
        m = re.search(r"const UNIT_DATA = (\[.*?\]);", f.read(), re.S)
    if not m:
        return []
    return [(f"{u['name']} {u.get('target', '').strip()}".strip(), u["start"], u["duration"])
            for u in json.loads(m.group(1))]


def print_timeline(rows, label):
    if not rows:
        print(f"\n(no timing data from cargo --timings for {label})")
        return
    print(f"\nWhere the time goes, {label} (`cargo build --timings`, one clean build):\n")
    print("| unit | starts at s | takes s |")
    print("|---|---|---|")
    for name, start, duration in rows:
        print(f"| {name} | {start:.2f} | {duration:.2f} |")


def print_users(times, runs, cores):
    print(f"\n## 3. Clean build of a user's crate (`cargo build` from an empty target directory, "
          f"`taskset -c {cores}`, {runs} alternating rounds; wall and CPU seconds)\n")
    print("| dependency | tamblet wall s, median (min) | tamblet CPU s, median | "
          "parsing-library floor wall s, median (min) | floor CPU s, median | wall ratio | CPU ratio |")
    print("|---|---|---|---|---|---|---|")
    med = lambda xs: statistics.median(xs)
    for kind, label in (("registry", "registry (CARGO_INCREMENTAL=0)"), ("path", "path")):
        t, f = times[("tamblet", kind)], times[("floor", kind)]
        tw, tc = med([w for w, _ in t]), med([c for _, c in t])
        fw, fc = med([w for w, _ in f]), med([c for _, c in f])
        print(f"| {label} | {tw:.2f} ({min(w for w, _ in t):.2f}) | {tc:.2f} | "
              f"{fw:.2f} ({min(w for w, _ in f):.2f}) | {fc:.2f} | {tw / fw:.2f} | {tc / fc:.2f} |")
    if ("also", "registry") in times:
        print("\nThe same rounds, tamblet of the `--also` checkout:\n")
        print("| dependency | wall s, median (min) | CPU s, median | wall / floor | CPU / floor |")
        print("|---|---|---|---|---|")
        for kind in ("registry", "path"):
            o, f = times[("also", kind)], times[("floor", kind)]
            ow, oc = med([w for w, _ in o]), med([c for _, c in o])
            fw, fc = med([w for w, _ in f]), med([c for _, c in f])
            print(f"| {kind} | {ow:.2f} ({min(w for w, _ in o):.2f}) | {oc:.2f} | {ow / fw:.2f} | {oc / fc:.2f} |")


def bench_levels(runs, min_time, cores):
    items = os.path.join(WORK, "items_1000.rs")
    generate(items, "--members", "1000", "--no-macro", "--items-only")
    levels = []
    for opt in levels_measured():
        t = best([clean_build(ROOT, False, cores, {"TAMBLET_CXX_OPT": opt}) for _ in range(runs)])
        exe = build_core_bench(opt)
        core = run_core_bench(exe, [items], min_time, cores.split(",")[0])[0]["best"]
        levels.append((opt, t, core))
    tus = {opt: tu_times(opt) for opt in ("-O0", shipped_opt())}
    return levels, tus


LEVELS = ("-O0", "-Og", "-Og -finline-functions-called-once", "-O1", "-O2")


def levels_measured():
    """LEVELS, with the shipped level among them (after the -Og ones)."""
    out = list(LEVELS)
    if shipped_opt() not in out:
        out.insert(3, shipped_opt())
    return out


def print_levels(builds, cores):
    levels, tus = builds
    print("\nBy C++ optimisation level (`TAMBLET_CXX_OPT`; shipped: "
          f"{shipped_opt()}): `cargo build` of the crate on `taskset -c {cores}`, best of runs, "
          "and the core alone on the 1000-member items:\n")
    print("| level | clean build wall s | CPU s | core ms | core / shipped core |")
    print("|---|---|---|---|---|")
    shipped_core = next((c for o, _, c in levels if o == shipped_opt()), levels[-1][2])
    for opt, t, core in levels:
        print(f"| {opt} | {t[0]:.2f} | {t[1]:.2f} | {core * 1e3:.1f} | {core / shipped_core:.2f} |")
    shipped = shipped_opt()
    total = sum(t for t, _ in tus[shipped])
    print(f"\nTranslation units one at a time at {shipped} (sum {total:.1f} s; -O0 sum "
          f"{sum(t for t, _ in tus['-O0']):.1f} s), heaviest first:\n")
    print(f"| file | s at {shipped} | s at -O0 |")
    print("|---|---|---|")
    o0 = {src: t for t, src in tus["-O0"]}
    for t, src in sorted(tus[shipped], reverse=True)[:8]:
        print(f"| {src} | {t:.2f} | {o0[src]:.2f} |")


# --------------------------------------------------------------------------
# 4. Bridge share


def inclusive(annotated, pattern):
    """Largest inclusive instruction count of a function matching `pattern`."""
    best = 0
    rx = re.compile(pattern)
    for line in annotated.splitlines():
        m = re.match(r"\s*([\d,]+) \([^)]*\)\s+(.*)", line)
        if m and rx.search(m.group(2)):
            best = max(best, int(m.group(1).replace(",", "")))
    return best


def callgrind(cmd, name):
    out = os.path.join(WORK, f"callgrind.{name}")
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + cmd, check=True,
                   capture_output=True, env=dict(os.environ, RUSTC_BOOTSTRAP="1"))
    return sh(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out]).stdout


EXPAND = r"MacroExpander>::fully_expand_fragment \["
MACRO_CALL = r"AttrProcMacro as rustc_expand::base::AttrProcMacro>::expand \["


def bench_share(members, libs, rustc):
    if shutil.which("valgrind") is None:
        return None
    res = {}
    for name, use, lib in VARIANTS:
        src = variant_source(members, name, use)
        ann = callgrind(rustc_cmd(rustc, src, lib, libs), name.replace(" ", "_"))
        res[name] = dict(
            expand=inclusive(ann, EXPAND),
            call=inclusive(ann, MACRO_CALL),
            flatten=inclusive(ann, r"host/lib\.rs:tamblet::Input::new \["),
            into_iter=inclusive(ann, r"lib\.rs:<proc_macro::TokenStream as core::iter::traits::collect::IntoIterator>::into_iter \[.*libtamblet"),
            core=inclusive(ann, r"\?\?\?:tamblet_expand \["),
            load=inclusive(ann, r"tamblet::load_stream\(.*\) \["),
            encode=inclusive(ann, r"tamblet::encode_output\(.*\) \["),
            rebuild=inclusive(ann, r"host/lib\.rs:tamblet::rebuild \["),
            from_iter=inclusive(ann, r"<proc_macro::TokenStream as core::iter::traits::collect::FromIterator<proc_macro::TokenTree>>::from_iter \[.*libtamblet"),
            from_streams=inclusive(ann, r"<proc_macro::TokenStream as core::iter::traits::collect::FromIterator<proc_macro::TokenStream>>::from_iter \[.*libtamblet"),
            stream_clone=inclusive(ann, r"<proc_macro::bridge::client::TokenStream as core::clone::Clone>::clone \[.*libtamblet"),
            parse_output=inclusive(ann, r"rustc_expand::expand::parse_ast_fragment \["),
            handler=inclusive(ann, r"host/lib\.rs:tamblet::tamblet \["),
        )
    return members, res


def print_share(share):
    if share is None:
        print("\n## 4. Bridge share: valgrind not found, skipped")
        return
    members, r = share
    t = r["tamblet"]
    m = lambda x: f"{x / 1e6:.1f}"
    print(f"\n## 4. Bridge share (callgrind, instructions, one rustc run, {members}-member crate)\n")
    print("| macro | macro_expand (fully_expand_fragment), M instructions | / identity | / no macro | "
          "of which rustc parses the macro's output, M |")
    print("|---|---|---|---|---|")
    for name, _, _ in VARIANTS:
        e = r[name]["expand"]
        print(f"| {name} | {m(e)} | {e / r['identity']['expand']:.2f} | {e / r['none']['expand']:.2f} | "
              f"{m(r[name]['parse_output'])} |")
    call = t["call"]
    host_own = (t["flatten"] + t["rebuild"] - t["into_iter"] - t["from_iter"] - t["from_streams"]
                - t["stream_clone"])
    rest = call - t["flatten"] - t["core"] - t["rebuild"]
    print("\nOne tamblet expansion (the compiler's call of the macro, all invocations together):\n")
    print("| part | M instructions | share of the macro call | share of macro_expand |")
    print("|---|---|---|---|")
    parts = [
        ("whole macro call (compiler calls tamblet)", call),
        ("host: flatten the input (host/lib.rs Input::new), compiler's into_iter included", t["flatten"]),
        ("  of which the compiler's bridge: TokenStream::into_iter", t["into_iter"]),
        ("host: rebuild the output (host/lib.rs rebuild)", t["rebuild"]),
        ("  of which the compiler's bridge: token trees into streams (FromIterator)", t["from_iter"]),
        ("  of which the compiler's bridge: streams joined (FromIterator<TokenStream>)", t["from_streams"]),
        ("compiler's bridge: stream handles cloned (groups and runs reused, group contents read)",
         t["stream_clone"]),
        ("host/lib.rs own work (flatten + rebuild - the compiler's parts above)", host_own),
        ("core (tamblet_expand: load, parse, expand, print, encode)", t["core"]),
        ("  of which the C++ side of the bridge: input records into tokens (load_stream)", t["load"]),
        ("  of which the C++ side of the bridge: printed tokens into output records (encode_output)",
         t["encode"]),
        ("  of which the core's own work: parse, rewrite, print", t["core"] - t["load"] - t["encode"]),
        ("rest of the call (compiler's bridge: arguments, result, drops)", rest),
    ]
    for label, v in parts:
        print(f"| {label} | {m(v)} | {100 * v / call:.0f} % | {100 * v / t['expand']:.0f} % |")


# --------------------------------------------------------------------------


def main():
    ap = argparse.ArgumentParser(description="tamblet's performance table")
    ap.add_argument("--quick", action="store_true", help="fewer runs")
    ap.add_argument("--runs", type=int, help="rustc runs per variant and size (default 9, quick 3)")
    ap.add_argument("--only", default="12345", help="sections to run, e.g. 12")
    ap.add_argument("--also", metavar="CHECKOUT",
                    help="section 3 also builds tamblet from this checkout (e.g. an older commit)")
    ap.add_argument("--cores", default="0,1",
                    help="the two cores the clean builds run on (taskset -c; default 0,1)")
    a = ap.parse_args()
    runs = a.runs or (3 if a.quick else 9)
    os.makedirs(WORK, exist_ok=True)
    sizes = [1000, 10000]

    libs, rustc = {}, None
    if set(a.only) & set("14"):
        log("building the crate and the floors (dev profile) ...")
        libs["tamblet"] = cargo_build_dylib(ROOT, os.path.join(WORK, "target"), "tamblet")
        libs["floor"] = cargo_build_dylib(os.path.join(BENCH, "floor"), os.path.join(WORK, "target"),
                                          "tamblet_floor")
        rustc = rustc_path()
    print(f"# tamblet performance ({os.cpu_count()} cores, {time.strftime('%Y-%m-%d %H:%M')})")
    if "1" in a.only:
        log("1. rustc expansion ...")
        print_rustc(bench_rustc(sizes, runs, libs, rustc), runs)
    if "2" in a.only:
        log("2. the core alone ...")
        print_core(bench_core(sizes, 0.2 if a.quick else 1.0))
    if "3" in a.only:
        log("3. clean builds of a user's crate ...")
        rounds = 3 if a.quick else 7
        times, crates = bench_users(rounds, a.cores, a.also)
        print_users(times, rounds, a.cores)
        print_timeline(timeline(crates[("tamblet", "registry")], a.cores),
                       "tamblet as a registry dependency")
    if "4" in a.only:
        log("4. bridge share (callgrind) ...")
        print_share(bench_share(1000, libs, rustc))
    if "5" in a.only:
        log("5. optimisation levels and translation units ...")
        print_levels(bench_levels(1 if a.quick else 2, 0.2 if a.quick else 1.0, a.cores), a.cores)


if __name__ == "__main__":
    main()
