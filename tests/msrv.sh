#!/usr/bin/env bash
# Builds the crate with the oldest supported compiler and checks that its
# output compiles there too: the crate itself, the documentation examples
# (doctests) and every example program (examples/*.rs), each run to completion.
#
# Then the README's advice for a crate under #![deny(warnings)], which must
# hold with this compiler and with the current one (cargo on PATH).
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
current_cargo=$(command -v cargo || true)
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

# The README's advice for #![deny(warnings)]: a trait used as `dyn` whose
# async fn has a default body, in a crate that denies warnings, builds with
# the advice on this compiler (which warns where_clauses_object_safety
# without it) and on the current one (which knows that lint only as removed,
# itself a warning).
advice=$(grep -oE '#!\[allow\(renamed_and_removed_lints[^]]*\)\]' README.md | head -n 1)
if [[ -z "$advice" ]]; then
    echo "msrv: the README gives no #![allow(renamed_and_removed_lints, …)] advice" >&2
    exit 1
fi
mkdir -p "$work/deny-warnings/src"
cat >"$work/deny-warnings/Cargo.toml" <<EOF
[package]
name = "deny-warnings"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
tamblet = { path = "$work" }

[workspace]
EOF
lib_with() {
    cat >"$work/deny-warnings/src/lib.rs" <<EOF
#![deny(warnings)]
$1

use tamblet::tamblet;

#[tamblet]
pub trait Greeter: Send {
    async fn name(&self) -> String;
    async fn greet(&self) -> String {
        format!("hello, {}", self.name().await)
    }
}

pub fn shared(greeter: &dyn Greeter) -> &dyn Greeter {
    greeter
}
EOF
}
cd "$work/deny-warnings"
# Without the advice this compiler refuses the crate: the case is the one the advice is for.
lib_with ""
if run build --quiet 2>"$work/deny-warnings.err"; then
    echo "msrv: the #![deny(warnings)] crate builds without the advice: it no longer shows the case" >&2
    exit 1
fi
grep -q where_clauses_object_safety "$work/deny-warnings.err" || { cat "$work/deny-warnings.err" >&2; exit 1; }
lib_with "$advice"
run build --quiet
echo "msrv: $advice under #![deny(warnings)] with $("$rustc" --version | cut -d' ' -f1-2): ok"
if [[ -z "$current_cargo" || "$current_cargo" == "$bin/cargo" ]]; then
    echo "msrv: no newer cargo on PATH to check the advice with" >&2
    exit 1
fi
"$current_cargo" build --quiet --offline --target-dir "$work/target-current"
echo "msrv: $advice under #![deny(warnings)] with $("$(dirname "$current_cargo")/rustc" --version | cut -d' ' -f1-2): ok"
echo "msrv: ok"
