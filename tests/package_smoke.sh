#!/usr/bin/env bash
# Checks the crate as a registry would ship it: `cargo package` must list every
# file a user's build needs (the C++ sources and headers, build.rs and the
# table it deals them by, host/, include/, README, licenses) and nothing of
# the development tree (tests, fixtures, benchmarks, fuzzers, tools,
# examples); the packaged crate, unpacked elsewhere, must build and expand a
# trait in a fresh crate that depends on it.
#
# Usage: tests/package_smoke.sh   (from anywhere; needs cargo and a C++ compiler)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$root"

fail() {
    echo "package_smoke: $*" >&2
    exit 1
}

# 1. The file list.
cargo package --allow-dirty --no-verify --list --quiet | sort >"$work/listed"
# The files a build needs, taken from the tree itself.
{
    echo Cargo.toml
    echo build.rs
    echo build-weights
    echo LICENSE-MIT
    echo LICENSE-APACHE
    [[ ! -e README.md ]] || echo README.md
    git ls-files host include src syntax bridge | grep -E '\.(rs|md|h|hpp|cpp|def|inc)$'
} | sort -u >"$work/needed"
missing=$(comm -23 "$work/needed" "$work/listed")
[[ -z "$missing" ]] || fail "the package lacks files the build needs:"$'\n'"$missing"
# Everything listed must be needed, or be one of the files cargo adds itself.
extra=$(comm -13 "$work/needed" "$work/listed" | grep -vxE 'Cargo\.lock|Cargo\.toml\.orig|\.cargo_vcs_info\.json' || true)
[[ -z "$extra" ]] || fail "the package ships files a build does not need:"$'\n'"$extra"
echo "package_smoke: $(wc -l <"$work/listed") files listed, all needed"

# 2. Build the packaged crate away from this tree.
cargo package --allow-dirty --no-verify --quiet --target-dir "$work/target"
crate=$(ls "$work"/target/package/tamblet-*.crate)
mkdir "$work/unpacked"
tar -xzf "$crate" -C "$work/unpacked"
unpacked=$(ls -d "$work"/unpacked/tamblet-*)

# 3. A user's crate that depends on it by path.
mkdir -p "$work/user/src"
cat >"$work/user/Cargo.toml" <<EOF
[package]
name = "tamblet-smoke"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
tamblet = { path = "$unpacked" }
EOF
cat >"$work/user/src/main.rs" <<'EOF'
#![deny(missing_docs)]
//! Uses the packaged attribute as a user would.

use std::sync::Arc;
use std::task::{Context, Poll, Wake, Waker};

use tamblet::tamblet;

/// Says hello.
#[tamblet]
pub trait Greeter: Send + Sync {
    /// Greets `name`.
    async fn greet(&self, name: &str) -> String;
}

struct English;

#[tamblet]
impl Greeter for English {
    async fn greet(&self, name: &str) -> String {
        format!("hello, {name}")
    }
}

fn block_on<F: std::future::Future>(future: F) -> F::Output {
    struct Unpark(std::thread::Thread);
    impl Wake for Unpark {
        fn wake(self: Arc<Self>) {
            self.0.unpark();
        }
    }
    let waker = Waker::from(Arc::new(Unpark(std::thread::current())));
    let mut cx = Context::from_waker(&waker);
    let mut future = Box::pin(future);
    loop {
        match future.as_mut().poll(&mut cx) {
            Poll::Ready(value) => return value,
            Poll::Pending => std::thread::park(),
        }
    }
}

fn main() {
    let greeter: Arc<dyn Greeter> = Arc::new(English);
    let future = greeter.greet("package");
    let greeting = std::thread::scope(|s| s.spawn(move || block_on(future)).join().unwrap());
    assert_eq!(greeting, "hello, package");
    println!("{greeting}");
}
EOF
output=$(cd "$work/user" && cargo run --quiet --target-dir "$work/user-target")
[[ "$output" == "hello, package" ]] || fail "the smoke program printed: $output"
echo "package_smoke: the unpacked crate builds and expands: ok"
