#!/usr/bin/env bash
# Builds the crate with the oldest supported compiler and checks that its
# output compiles there too: the crate itself, the documentation examples
# (doctests) and the key-value example program, run to completion.
#
# Usage: tests/msrv.sh [RUSTC]   (default /usr/bin/rustc, Debian's package)
# Cargo comes from the same directory as that rustc. The other test suites
# use newer library features and are run with the current toolchain.
set -euo pipefail

rustc=${1:-/usr/bin/rustc}
bin=$(dirname "$rustc")
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ ! -x "$rustc" || ! -x "$bin/cargo" ]]; then
    echo "msrv: no rustc and cargo in $bin" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# An older cargo cannot read a newer lock file; the crate has no dependencies,
# so building from a copy without it changes nothing.
git -C "$root" ls-files -z | (cd "$root" && xargs -0 tar -cf -) | tar -xf - -C "$work"
rm -f "$work/Cargo.lock"
cd "$work"

# The declared rust-version is what this script questions, so it is ignored.
run() {
    env PATH="$bin:/usr/bin:/bin" RUSTC="$rustc" RUSTDOC="$bin/rustdoc" \
        "$bin/cargo" "$@" --ignore-rust-version --target-dir "$work/target"
}
echo "msrv: $("$rustc" --version)"
run build --quiet
run test --quiet --doc
run run --quiet --example kv_service
echo "msrv: ok"
