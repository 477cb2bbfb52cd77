#!/usr/bin/env python3
"""rustc's `macro_expand_crate` on the 10 000-member bench crate with this
checkout's macro and with another checkout's, in alternating runs:

    python3 bench/compare_expansion.py OTHER_CHECKOUT [--runs N] [--core C]

OTHER_CHECKOUT is a copy of the crate at another commit, e.g.
`mkdir /tmp/old && git archive HEAD~3 | tar -x -C /tmp/old`. Both are built
with Cargo's dev profile, as a user's build compiles a proc macro; every rustc
run is pinned to one core (`--core`, default 0).
"""
import argparse
import hashlib
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402


def other_target(checkout):
    digest = hashlib.sha1(os.path.abspath(checkout).encode()).hexdigest()[:12]
    return os.path.join(run.WORK, "target-other-" + digest)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("other", help="the other checkout")
    ap.add_argument("--runs", type=int, default=15)
    ap.add_argument("--core", default="0")
    ap.add_argument("--members", type=int, default=10000)
    a = ap.parse_args()
    os.makedirs(run.WORK, exist_ok=True)
    libs = {
        "this": run.cargo_build_dylib(run.ROOT, os.path.join(run.WORK, "target"), "tamblet"),
        # A target directory per checkout: Cargo may take a build script it
        # compiled for one copy of the crate as fresh for another copy.
        "other": run.cargo_build_dylib(os.path.abspath(a.other), other_target(a.other), "tamblet"),
    }
    rustc = run.rustc_path()
    src = run.variant_source(a.members, "tamblet", "tamblet::tamblet")
    cmds = {k: ["taskset", "-c", a.core] + run.rustc_cmd(rustc, src, "tamblet", {"tamblet": lib})
            for k, lib in libs.items()}
    for cmd in cmds.values():  # warm-up
        run.expand_time(cmd)
    times = {k: [] for k in cmds}
    for _ in range(a.runs):
        for k, cmd in cmds.items():
            times[k].append(run.expand_time(cmd))
    print(f"| macro | macro_expand_crate s, median | min | ({a.members} members, {a.runs} alternating runs) |")
    print("|---|---|---|---|")
    for k, t in times.items():
        print(f"| {k} | {statistics.median(t):.3f} | {min(t):.3f} | |")
    med = statistics.median(times["this"]) / statistics.median(times["other"])
    print(f"| this / other | {med:.3f} | {min(times['this']) / min(times['other']):.3f} | |")


if __name__ == "__main__":
    main()
