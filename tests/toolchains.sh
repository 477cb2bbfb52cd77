#!/usr/bin/env bash
# Real builds with the toolchains a user may have instead of the default:
#   `cargo test` with clang and libc++ (CXX=clang++ CXXFLAGS=-stdlib=libc++),
#   the compiler run through a compiler cache (CXX="ccache clang++"; a
#   stand-in `ccache` that logs its calls, so that ccache need not be
#   installed): every compile goes through it, and the probes of the
#   compiler do not;
#   `cargo build` with CXX="ccache g++" twice, with ccache itself where it is
#   installed: every compile is cached, and found again;
#   then `cargo build` with a CXX that does not exist: the build stops with
#   the build script's short message, and nothing else of it.
# The builds share a target directory of their own (target/toolchains), so
# that a second run only builds what changed.
#
# Usage: tests/toolchains.sh   (from anywhere; needs cargo, clang++ and libc++-14-dev)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
target="$root/target/toolchains"
cd "$root"

fail() {
    echo "toolchains: $*" >&2
    exit 1
}

command -v clang++ >/dev/null || fail "clang++ is not installed"
[[ -e /usr/lib/llvm-14/include/c++/v1/vector ]] || fail "libc++ is not installed (apt-get install libc++-14-dev libc++abi-14-dev)"

mkdir -p "$work/bin"
cat >"$work/bin/ccache" <<EOF
#!/bin/sh
echo "\$*" >>"$work/wrapped"
exec "\$@"
EOF
chmod +x "$work/bin/ccache"

# The build script runs again whenever CXX or CXXFLAGS change, and the core
# is archived anew, so every run goes through the wrapper.
status=0
PATH="$work/bin:$PATH" CXX="ccache clang++" CXXFLAGS=-stdlib=libc++ \
    cargo test --locked -j "${JOBS:-4}" --target-dir "$target" >"$work/test.log" 2>&1 || status=$?
# The runners' summaries, for test-all's count.
grep -E '^test result:' "$work/test.log" || true
((status == 0)) || { tail -n 60 "$work/test.log" >&2; fail "cargo test with clang++ and libc++ through ccache failed"; }
grep -q '^test result: ok' "$work/test.log" || fail "cargo test ran no tests"
[[ -s "$work/wrapped" ]] || fail "the compiler wrapper was never called"
# Each call: the compiler, then a compile (-c) with the user's flags.
while read -r call; do
    [[ "$call" == "clang++ "* ]] || fail "the wrapper ran something else: $call"
    [[ " $call " == *" -c "* && " $call " == *" -stdlib=libc++ "* ]] || fail "the wrapper ran a call that is not a compile with the user's flags: $call"
done <"$work/wrapped"
# The core needs no C++ library, libc++ asked for or not: only it is linked.
# (The newest output: the target directory is kept from run to run.)
output=$(ls -t "$target"/debug/build/tamblet-*/output | head -n 1)
links=$(grep '^cargo:rustc-link-lib=' "$output" | sort -u)
[[ "$links" == "cargo:rustc-link-lib=static=tamblet_core" ]] || fail "the build script links:"$'\n'"$links"
echo "toolchains: cargo test with CXX=\"ccache clang++\" CXXFLAGS=-stdlib=libc++: ok ($(wc -l <"$work/wrapped") compiles through the wrapper, nothing linked but the core)"

# ccache itself, where it is installed (.ci/run installs it): g++'s compiles
# are cached and, built again (the same command named by HOST_CXX instead of
# CXX, so that the build script runs again), all found in the cache; the
# probes do not go through it.
if command -v ccache >/dev/null; then
    for var in CXX HOST_CXX; do
        env -u CXX -u HOST_CXX CCACHE_DIR="$work/ccache" "$var=ccache g++" \
            cargo build --locked -j "${JOBS:-4}" --target-dir "$work/ccache-target" >"$work/ccache.log" 2>&1 ||
            { cat "$work/ccache.log" >&2; fail "cargo build with $var=\"ccache g++\" failed"; }
    done
    CCACHE_DIR="$work/ccache" ccache --print-stats >"$work/ccache.stats"
    stat() { awk -v k="$1" '$1 == k { print $2 }' "$work/ccache.stats"; }
    misses=$(stat cache_miss) hits=$(stat direct_cache_hit)
    [[ "$misses" -gt 0 && "$hits" == "$misses" ]] ||
        fail "ccache: $misses compiles cached, $hits found again (expected all of them)"
    for key in called_for_preprocessing unsupported_compiler_option could_not_use_precompiled_header; do
        [[ "$(stat "$key")" == 0 || -z "$(stat "$key")" ]] || fail "ccache: $key is $(stat "$key")"
    done
    echo "toolchains: cargo build with CXX=\"ccache g++\": ok ($misses compiles cached, all $hits found again from HOST_CXX)"
else
    echo "toolchains: ccache is not installed: the build through real ccache was not run"
fi

# No compiler: Cargo shows the message as the build script's whole output.
status=0
CXX=/nonexistent/c++ cargo build --locked -j "${JOBS:-4}" --target-dir "$target" >"$work/missing.log" 2>&1 || status=$?
((status != 0)) || fail "the build with CXX=/nonexistent/c++ succeeded"
expected="  --- stderr
  error: tamblet needs a C++20 compiler, and \`/nonexistent/c++\` (set by CXX) cannot be run: not found
  help: install g++ or clang++ (GCC 12 and Clang 14 are tested), or set CXX (HOST_CXX when cross-compiling) to a C++20 compiler"
shown=$(sed -n '/^  --- std/,$p' "$work/missing.log")
[[ "$shown" == "$expected" ]] || { cat "$work/missing.log" >&2; fail "cargo build with no compiler showed the above"; }
echo "toolchains: cargo build with CXX=/nonexistent/c++ shows the message alone: ok"
echo "toolchains: ok"
