#!/usr/bin/env bash
# tamblet-expand as a process: exit status 0, 1 or 2 for every kind of input,
# never a signal, whatever the file holds.
set -uo pipefail
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
status=0

# expect STATUS DESCRIPTION ARGS…: runs the tool, checks its exit status.
expect() {
  local want=$1 what=$2
  shift 2
  "$tool" "$@" >"$dir/out" 2>"$dir/err"
  local got=$?
  if [ "$got" != "$want" ]; then
    echo "expand_tool_test: $what: exit $got, expected $want"; head -c 400 "$dir/err"; echo
    status=1
  fi
}

expect 2 "no arguments"
expect 2 "unknown option" --frobnicate x.rs
expect 0 "help" --help
expect 1 "a directory" --reprint "$dir"
expect 1 "a missing file" --reprint "$dir/missing.rs"
expect 0 "an empty file" --reprint /dev/null
[ -s "$dir/out" ] && { echo "expand_tool_test: an empty file printed something"; status=1; }
expect 1 "an executable" --reprint "$(command -v sh)"
head -c 200000 /dev/urandom >"$dir/random.rs"
expect 1 "random bytes" --reprint "$dir/random.rs"

printf 'fn f() -> u8 { let x = (1, [2; 3]); x.0 }\n' >"$dir/ok.rs"
expect 0 "a good file" --reprint "$dir/ok.rs"
cp "$dir/out" "$dir/once.rs"
expect 0 "its own output" --reprint "$dir/once.rs"
cmp -s "$dir/out" "$dir/once.rs" || { echo "expand_tool_test: printing is not stable"; status=1; }
expect 0 "standard input" --reprint - <"$dir/ok.rs"
cmp -s "$dir/out" "$dir/once.rs" || { echo "expand_tool_test: stdin printed differently"; status=1; }

# rustfmt: the output goes through it when it is on PATH; without it, the
# tool's own layout, silently.
printf '#[tamblet]\ntrait T { async fn f(&self, x: &u8) -> u8; }\n' >"$dir/t.rs"
expect 0 "the own layout" --no-rustfmt "$dir/t.rs"
cp "$dir/out" "$dir/own.rs"
mkdir "$dir/empty"
PATH="$dir/empty" expect 0 "no rustfmt on PATH" "$dir/t.rs"
cmp -s "$dir/out" "$dir/own.rs" && [ ! -s "$dir/err" ] ||
  { echo "expand_tool_test: without rustfmt, not the own layout silently"; status=1; }
if command -v rustfmt >/dev/null && rustfmt --version >/dev/null 2>&1; then
  expect 0 "through rustfmt" "$dir/t.rs"
  grep -qx '    where' "$dir/out" && ! cmp -s "$dir/out" "$dir/own.rs" && [ ! -s "$dir/err" ] ||
    { echo "expand_tool_test: rustfmt on PATH but the output is not its layout"; status=1; }
fi

# Nesting far past the parser's bound: an error, not a stack overflow.
for open_close in '( )' '{ }' '[ ]'; do
  o=${open_close% *}; c=${open_close#* }
  { printf 'fn f() { '; head -c 100000 /dev/zero | tr '\0' "$o"; head -c 100000 /dev/zero | tr '\0' "$c"; printf ' }\n'; } >"$dir/deep.rs"
  expect 1 "100000 nested $o$c" --reprint "$dir/deep.rs"
done
{ printf 'fn f() { '; head -c 100000 /dev/zero | tr '\0' '!'; printf 'x }\n'; } >"$dir/unary.rs"
expect 1 "100000 unary operators" --reprint "$dir/unary.rs"

# Larger than the tool reads: refused before lexing.
head -c $((65 << 20)) /dev/zero | tr '\0' ' ' >"$dir/huge.rs"
expect 1 "a 65 MiB file" --reprint "$dir/huge.rs"
grep -q 'is larger than 64 MiB' "$dir/err" || { echo "expand_tool_test: no size message"; status=1; }

[ "$status" = 0 ] && echo "expand_tool_test: ok"
exit "$status"
