#!/usr/bin/env bash
# Checks the crate as a registry would ship it: `cargo package` must print no
# warning and list every file a user's build needs (the C++ sources and
# headers, build.rs and the table it deals them by, host/, include/, README,
# licenses), the documents the README links to, and the crate's own Cargo
# targets with what they read (tests/*.rs and their support and fixtures,
# examples/*.rs: Cargo warns about every target the package leaves out), and
# nothing else of the development tree (the C++ tests, benchmarks, fuzzers,
# tools). The packaged crate, unpacked elsewhere, must read right on its own
# (every relative link of its Markdown files names a file in it, and a
# heading there for a #fragment; a page that runs cmake says that needs a
# clone of the repository), pass its tests and doctests offline, and
# build and expand a trait in a fresh crate that depends on it.
#
# Usage: tests/package_smoke.sh   (from anywhere; needs cargo, python3 and a C++ compiler)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$root"

fail() {
    echo "package_smoke: $*" >&2
    exit 1
}

# 1. The file list, and no warning from cargo package.
cargo package --allow-dirty --no-verify --list >"$work/listed.raw" 2>"$work/list.err"
sort "$work/listed.raw" >"$work/listed"
if grep -q '^warning' "$work/list.err"; then
    cat "$work/list.err" >&2
    fail "cargo package warns"
fi
# The files a build needs, taken from the tree itself.
{
    echo Cargo.toml
    echo build.rs
    echo build-weights
    echo LICENSE-MIT
    echo LICENSE-APACHE
    [[ ! -e README.md ]] || echo README.md
    git ls-files host include src syntax bridge | grep -E '\.(rs|md|h|hpp|cpp|def|inc)$'
    git ls-files ':(glob)docs/*.md' ':(glob)tests/*.rs' ':(glob)examples/*.rs' tests/common tests/user_support tests/rustc_support tests/compile-fail
} | sort -u >"$work/needed"
missing=$(comm -23 "$work/needed" "$work/listed")
[[ -z "$missing" ]] || fail "the package lacks files the build needs:"$'\n'"$missing"
# Everything listed must be needed, or be one of the files cargo adds itself.
extra=$(comm -13 "$work/needed" "$work/listed" | grep -vxE 'Cargo\.lock|Cargo\.toml\.orig|\.cargo_vcs_info\.json' || true)
[[ -z "$extra" ]] || fail "the package ships files a build does not need:"$'\n'"$extra"
echo "package_smoke: $(wc -l <"$work/listed") files listed, all needed; cargo package warns of nothing"

# 2. Unpack the packaged crate away from this tree.
cargo package --allow-dirty --no-verify --quiet --target-dir "$work/target"
crate=$(ls "$work"/target/package/tamblet-*.crate)
mkdir "$work/unpacked"
tar -xzf "$crate" -C "$work/unpacked"
unpacked=$(ls -d "$work"/unpacked/tamblet-*)

# Every relative link of its Markdown files resolves inside it.
python3 - "$unpacked" <<'EOF' || fail "links of the package's documents point outside it"
import pathlib, re, sys

root = pathlib.Path(sys.argv[1])

def anchors(md):
    # The fragment of each heading: lower case, punctuation dropped, spaces as dashes.
    found = set()
    for line in md.read_text().splitlines():
        m = re.match(r"#+ +(.*)", line)
        if m:
            text = re.sub(r"[^\w\- ]", "", m.group(1).strip().lower())
            found.add(text.replace(" ", "-"))
    return found

bad = []
count = 0
for md in sorted(root.rglob("*.md")):
    # The package has no CMake build: a page that runs it says it needs a clone.
    whole = md.read_text()
    if re.search(r"\bcmake\b", whole) and "clone of the repository" not in whole:
        bad.append(f"{md.relative_to(root)}: runs cmake without saying it needs a clone of the repository")
    text = re.sub(r"```.*?```", "", whole, flags=re.S)
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        count += 1
        path, _, fragment = target.partition("#")
        dest = (md.parent / path).resolve() if path else md.resolve()
        if not dest.is_file() or root.resolve() not in dest.parents:
            bad.append(f"{md.relative_to(root)}: {target}: no such file in the package")
        elif fragment and dest.suffix == ".md" and fragment not in anchors(dest):
            bad.append(f"{md.relative_to(root)}: {target}: no such heading")
for line in bad:
    print(f"package_smoke: {line}", file=sys.stderr)
if bad:
    sys.exit(1)
print(f"package_smoke: {count} links in the package's documents, all inside it")
EOF

# Its own tests and doctests, offline, with no repository around it.
(cd "$unpacked" && cargo test --offline --target-dir "$work/unpacked-target") >"$work/test.log" 2>&1 ||
    { tail -n 60 "$work/test.log" >&2; fail "the unpacked crate's tests fail"; }
grep -E '^test result:' "$work/test.log"
doctests=$(sed -n '/Doc-tests tamblet/,/^test result:/p' "$work/test.log" | sed -nE 's/^test result: ok\. ([0-9]+) passed.*/\1/p')
[[ "${doctests:-0}" -gt 0 ]] || fail "the unpacked crate ran no doctests"
echo "package_smoke: the unpacked crate passes its tests offline, $doctests doctests among them"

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
