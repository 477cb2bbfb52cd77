#!/usr/bin/env bash
# Builds the crate with the oldest supported compiler and checks that its
# output compiles there too: the crate itself, the documentation examples
# (doctests) and every example program (examples/*.rs), each run to completion.
#
# Usage: tests/msrv.sh [RUSTC]   (default /usr/bin/rustc, Debian's package)
# Cargo comes from the same directory as that rustc (Debian's /usr/bin/cargo
# by default: rustup's comes first on PATH, so neither is taken from PATH).
# That rustc must be the one Cargo.toml's `rust-version` names: the check is
# that the declared version holds, so a change to either fails here until the
# other follows. The other test suites use newer library features and are run
# with the current toolchain.
set -euo pipefail

rustc=${1:-/usr/bin/rustc}
bin=$(dirname "$rustc")
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ ! -x "$rustc" || ! -x "$bin/cargo" ]]; then
    echo "msrv: no rustc and cargo in $bin (on Debian: apt-get install rustc cargo, as .ci/run does)" >&2
    exit 1
fi
tested=$("$rustc" --version | sed -nE 's/^rustc ([0-9]+\.[0-9]+).*/\1/p')
declared=$(sed -nE 's/^rust-version = "([0-9]+\.[0-9]+)(\.[0-9]+)?"$/\1/p' "$root/Cargo.toml")
if [[ -z "$declared" || "$tested" != "$declared" ]]; then
    echo "msrv: Cargo.toml declares rust-version '${declared}', $rustc is '${tested}'" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# An older cargo cannot read a newer lock file (version 4); the crate has no
# dependencies, so building from a copy without it changes nothing. The copy
# and its own target directory keep the current toolchain's builds apart.
git -C "$root" ls-files -z | (cd "$root" && xargs -0 tar -cf -) | tar -xf - -C "$work"
rm -f "$work/Cargo.lock"
cd "$work"

run() {
    env PATH="$bin:/usr/bin:/bin" RUSTC="$rustc" RUSTDOC="$bin/rustdoc" \
        "$bin/cargo" "$@" --offline --target-dir "$work/target"
}
echo "msrv: $("$rustc" --version), $("$bin/cargo" --version)"
# Warnings denied for the crate and the example: the expansion's lint list
# names lints this compiler does not know, and that must not show.
# RUSTFLAGS reaches the crate, not the doctests (rustdoc takes RUSTDOCFLAGS):
# the same flags for every command build the crate once.
RUSTFLAGS="-D warnings" run build --quiet
RUSTFLAGS="-D warnings" run test --quiet --doc
examples=()
for f in examples/*.rs; do
    examples+=("$(basename "$f" .rs)")
done
if ((${#examples[@]} == 0)); then
    echo "msrv: no example programs in examples/" >&2
    exit 1
fi
RUSTFLAGS="-D warnings" run build --quiet --examples
for example in "${examples[@]}"; do
    echo "msrv: example $example"
    RUSTFLAGS="-D warnings" run run --quiet --example "$example"
done
echo "msrv: ok"
