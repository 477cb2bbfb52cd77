#!/usr/bin/env bash
# corpus-check on a tiny corpus: a file rustc rejects is an exception listed
# with rustc's reason, any other failure fails the run, and so does a file
# that rustc's verdicts do not cover.
set -euo pipefail
checker=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/debian/x"
printf 'fn ok() -> u8 { 1 }\n' >"$dir/debian/x/good.rs"
printf 'struct A;\nfn f(;) {}\n' >"$dir/debian/x/bad.rs"
verdicts() {
  printf 'debian\tok\t2021\tdebian/x/good.rs\t\n' >"$dir/parse-results.tsv"
  printf 'debian\t%s\t2021\tdebian/x/bad.rs\t%s\n' "$1" "$2" >>"$dir/parse-results.tsv"
}
fail() { echo "corpus_check_test: $*"; echo "$out"; exit 1; }

verdicts FAIL "error: expected parameter name"
out=$("$checker" "$dir") || fail "a file rustc rejects must not fail the run"
grep -qxF 'exception debian/x/bad.rs: rustc: error: expected parameter name' <<<"$out" ||
  fail "the exception is not listed with rustc's reason"
grep -q '1 files, 1 pass, 0 fail (100.00% pass); 1 rejected by rustc' <<<"$out" || fail "wrong tally"

verdicts ok ""
if out=$("$checker" "$dir"); then fail "a file rustc accepts must fail the run when it fails here"; fi
grep -q '^FAIL debian/x/bad.rs:2:[0-9]*: parse: ' <<<"$out" || fail "the failure is not located"

rm "$dir/parse-results.tsv"
printf 'debian\tok\t2021\tdebian/x/good.rs\t\n' >"$dir/parse-results.tsv"
rm "$dir/debian/x/bad.rs"
printf 'fn new() {}\n' >"$dir/debian/x/new.rs"
if out=$("$checker" "$dir"); then fail "a file without a verdict must fail the run"; fi
grep -q '^FAIL debian/x/new.rs: not in ' <<<"$out" || fail "the file without a verdict is not named"

if out=$("$checker" "$dir/none" 2>&1); then fail "a missing corpus must fail"; fi
echo "corpus_check_test: ok"
