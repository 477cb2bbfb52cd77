#!/usr/bin/env bash
# Checks that the build script takes the build machine's compiler, flags and
# archiver (a proc macro runs where it is built): with CXX, CXXFLAGS or AR
# naming a tool for another machine (here: a wrapper that fails, or a flag no
# compiler knows), the host's own setting wins: HOST_<var>, then
# <var>_<host triple>, then the same with underscores. As a control, the
# failing tool alone must fail the build, so the variable is really read.
#
# Usage: tests/host_tools.sh   (from anywhere; needs cargo and a C++ compiler)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
real_cxx=$(command -v "${CXX:-c++}")
real_ar=$(command -v "${AR:-ar}")
host=$(rustc -vV | sed -n 's/^host: //p')
host_u=${host//-/_}

for tool in cxx ar; do
    printf '#!/bin/sh\necho "the %s for another machine ran" >&2\nexit 1\n' "$tool" >"$work/cross-$tool"
    chmod +x "$work/cross-$tool"
done

mkdir -p "$work/user/src"
cat >"$work/user/Cargo.toml" <<EOF2
[package]
name = "tamblet-host-tools-check"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
tamblet = { path = "$root" }

[workspace]
EOF2
cat >"$work/user/src/lib.rs" <<'EOF2'
#[tamblet::tamblet]
pub trait Store {
    async fn get(&self, key: u32) -> Option<u32>;
}
EOF2

fail() {
    echo "host_tools: $*" >&2
    exit 1
}

build() {
    (cd "$work/user" && env -u CXX -u AR -u CXXFLAGS "$@" \
        cargo build --offline -q --target-dir "$work/target") >"$work/out" 2>&1
}

# expected result | the variables
cases=(
    "fail|CXX=$work/cross-cxx"
    "ok|CXX=$work/cross-cxx HOST_CXX=$real_cxx"
    "ok|CXX=$work/cross-cxx CXX_$host=$real_cxx"
    "ok|CXX=$work/cross-cxx CXX_$host_u=$real_cxx"
    "ok|HOST_CXX=$real_cxx CXX_$host=$work/cross-cxx CXX=$work/cross-cxx"
    "fail|AR=$work/cross-ar"
    "ok|AR=$work/cross-ar HOST_AR=$real_ar"
    "ok|AR=$work/cross-ar AR_$host_u=$real_ar"
    "fail|CXXFLAGS=-fno-such-flag-anywhere"
    "ok|CXXFLAGS=-fno-such-flag-anywhere HOST_CXXFLAGS=-DTAMBLET_HOST_FLAGS"
    "ok|CXXFLAGS=-fno-such-flag-anywhere CXXFLAGS_$host=-DTAMBLET_HOST_FLAGS"
)
for case in "${cases[@]}"; do
    expected=${case%%|*}
    read -r -a vars <<<"${case#*|}"
    if build "${vars[@]}"; then got=ok; else got=fail; fi
    [[ "$got" == "$expected" ]] || { cat "$work/out" >&2; fail "${vars[*]}: build ${got}ed, expected $expected"; }
    # A failure must come from the tool or flag for the other machine.
    [[ "$got" == ok ]] || grep -qE 'for another machine ran|no-such-flag' "$work/out" ||
        { cat "$work/out" >&2; fail "${vars[*]}: failed for another reason"; }
    echo "host_tools: ${vars[*]}: $got"
done
echo "host_tools: ok"
