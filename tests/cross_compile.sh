#!/usr/bin/env bash
# Compiles every source of the shipped core alone with the front ends of the
# platforms this machine is not: clang-cl for Windows (MSVC mode), clang for
# Windows' MinGW ABI, macOS on Apple silicon and FreeBSD, none of them with any system
# headers (the compiler's own freestanding headers only), and with g++ and
# clang++ for Linux. Warnings are errors, as the core's developers build it.
# A failure prints the compiler's messages for the source.
#
# Usage: tests/cross_compile.sh   (from anywhere; needs clang-14 and clang-tools-14)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=${JOBS:-4}

for tool in clang-cl-14 clang++-14 g++; do
    command -v "$tool" >/dev/null || { echo "cross_compile: $tool is not installed" >&2; exit 1; }
done

# name | compiler and flags (the source and the object follow)
# /X and -nostdlibinc leave out every system include directory.
gnu_flags="-std=c++20 -fno-exceptions -fno-rtti -Wall -Wextra -Werror -I $root -I $root/include"
targets=(
    "windows-msvc|clang-cl-14 --target=x86_64-pc-windows-msvc /nologo /X /std:c++20 /EHs-c- /GR- /MD /W4 /WX /I $root /I $root/include /c"
    "windows-gnu|clang++-14 --target=x86_64-w64-windows-gnu -nostdlibinc $gnu_flags -c"
    "macos-arm64|clang++-14 --target=aarch64-apple-darwin -nostdlibinc $gnu_flags -c"
    "freebsd-x86_64|clang++-14 --target=x86_64-unknown-freebsd -nostdlibinc $gnu_flags -c"
    "linux-g++|g++ $gnu_flags -fPIC -c"
    "linux-clang++|clang++-14 $gnu_flags -fPIC -c"
)
sources=()
for dir in src syntax bridge; do
    for f in "$root/$dir"/*.cpp; do sources+=("${f#"$root"/}"); done
done

# Compiles one source for one target; a failure leaves the messages in a file.
compile_one() {
    local name=$1 command=$2 source=$3
    local base="$work/$name-${source//\//_}" out
    # clang-cl reads a path starting with / as an option unless after /Tp.
    local input=("$root/$source") output=(-o "$base.o")
    [[ "$name" != windows-msvc ]] || { input=("/Tp$root/$source"); output=("/Fo$base.obj"); }
    # shellcheck disable=SC2086 # the command is words
    if ! out=$($command "${input[@]}" "${output[@]}" 2>&1); then
        printf 'cross_compile: %s: %s does not compile:\n%s\n' "$name" "$source" "$out" >"$base.failed"
    fi
}

running=0
for t in "${targets[@]}"; do
    for s in "${sources[@]}"; do
        compile_one "${t%%|*}" "${t#*|}" "$s" &
        if ((++running >= jobs)); then
            wait -n
            running=$((running - 1))
        fi
    done
done
wait

failed=0
for t in "${targets[@]}"; do
    name=${t%%|*}
    bad=$(find "$work" -name "$name-*.failed" | wc -l)
    echo "cross_compile: $name: $((${#sources[@]} - bad)) of ${#sources[@]} sources compile"
    ((bad == 0)) || failed=1
done
if ((failed)); then
    cat "$work"/*.failed | head -n 300 >&2
    echo "cross_compile: failed" >&2
    exit 1
fi
echo "cross_compile: ok"
