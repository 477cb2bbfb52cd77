#!/usr/bin/env bash
# Checks that the build script runs its C++ compilers as Cargo's jobserver
# allows. A wrapper around the compiler logs when each compile starts and
# ends; the most compilers alive at one moment is counted from that log.
#   -j1: one at a time.
#   -j2 and -j3, while another crate's build script holds one of the tokens
#   for as long as tamblet compiles: -j2 leaves no token, so one at a time
#   (though there are two units); -j3 leaves one, so exactly two at once.
# (The wrapper holds back the build script's first call, which asks the
# compiler for its predefined macros, until the other build script runs.)
#
# Usage: tests/build_jobs.sh   (from anywhere; needs cargo and a C++ compiler)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
real_cxx=${CXX:-c++}

cat >"$work/cxx" <<WRAP
#!/bin/sh
case " \$* " in
*" -c "*) ;;
*)
    if [ -n "\${JOBS_CHECK_HOLD:-}" ]; then
        n=0
        while [ ! -e "$work/holding" ] && [ \$n -lt 600 ]; do sleep 0.1; n=\$((n + 1)); done
    fi
    exec $real_cxx "\$@" ;;
esac
echo "start \$(date +%s%N)" >>"$work/log"
$real_cxx "\$@"
status=\$?
echo "end \$(date +%s%N)" >>"$work/log"
exit \$status
WRAP
chmod +x "$work/cxx"

# The crate whose build script holds a token until tamblet's compiles end.
mkdir -p "$work/holder/src"
cat >"$work/holder/Cargo.toml" <<EOF2
[package]
name = "token-holder"
version = "0.0.0"
edition = "2021"
publish = false
EOF2
: >"$work/holder/src/lib.rs"
cat >"$work/holder/build.rs" <<'EOF2'
use std::{env, fs, path::Path, thread, time::{Duration, Instant}};

fn main() {
    let dir = match env::var("JOBS_CHECK_HOLD") {
        Ok(dir) => dir,
        Err(_) => return,
    };
    let dir = Path::new(&dir);
    fs::write(dir.join("holding"), "").unwrap();
    let units: usize = env::var("NUM_JOBS").unwrap().parse().unwrap();
    let start = Instant::now();
    while start.elapsed() < Duration::from_secs(120) {
        let log = fs::read_to_string(dir.join("log")).unwrap_or_default();
        if log.lines().filter(|l| l.starts_with("end")).count() >= units {
            return;
        }
        thread::sleep(Duration::from_millis(50));
    }
}
EOF2

mkdir -p "$work/user/src"
cat >"$work/user/Cargo.toml" <<EOF2
[package]
name = "tamblet-jobs-check"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
tamblet = { path = "$root" }
token-holder = { path = "$work/holder" }

[workspace]
EOF2
echo 'pub trait Unused {}' >"$work/user/src/lib.rs"

# The most compilers running at once, from the start/end lines.
most_at_once() {
    sort -k2,2n -k1,1r "$work/log" | awk '
        $1 == "start" { if (++alive > most) most = alive }
        $1 == "end" { --alive }
        END { print most + 0 }'
}

fail() {
    echo "build_jobs: $*" >&2
    exit 1
}

# jobs, whether a token is held, the most compilers allowed at once
for case in "1 no 1" "2 yes 1" "3 yes 2"; do
    read -r jobs hold expected <<<"$case"
    rm -f "$work/log" "$work/holding"
    hold_env=()
    [[ "$hold" == no ]] || hold_env=(JOBS_CHECK_HOLD="$work")
    (cd "$work/user" && env "${hold_env[@]}" CXX="$work/cxx" \
        cargo build --offline -q -j"$jobs" --target-dir "$work/target-$jobs")
    compiles=$(grep -c '^start' "$work/log" || true)
    most=$(most_at_once)
    echo "build_jobs: -j$jobs (a token held: $hold): $compiles compiles, at most $most at once"
    [[ "$compiles" -ge "$jobs" ]] || fail "-j$jobs: expected at least $jobs compiles"
    [[ "$most" -eq "$expected" ]] || fail "-j$jobs: $most compilers at once, expected $expected"
done
echo "build_jobs: ok"
