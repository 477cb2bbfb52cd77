#!/usr/bin/env bash
# Runs the build script, compiled once, as Cargo runs it on machines this one
# is not, with the environment Cargo gives it there and the real compilers'
# front ends standing in for the platform's own:
#   Windows, MSVC ABI, the defaults: `cl.exe` and `lib.exe` on PATH are
#     clang-cl and llvm-lib; Cargo's jobserver is a named semaphore, which
#     the script cannot use, so one compiler and one unit for NUM_JOBS=4,
#     and one more for the sources build-weights marks cold, which clang
#     compiles unoptimised (in every clang case here).
#   Windows, MSVC ABI, CXX=clang-cl AR=llvm-lib, crt-static, warnings as
#     errors (/W4 /WX), NUM_JOBS=3 with no jobserver: three units and the
#     cold one.
#   Windows, MSVC ABI, CXX="clang++ --target=…-msvc": clang in GCC's syntax.
#   Windows, MinGW ABI, the defaults: `c++` on PATH is clang in its MinGW
#     mode (standing in for x86_64-w64-mingw32-g++), `ar` is llvm-ar.
#   macOS on Apple silicon and FreeBSD, the defaults: `clang++` on PATH is
#     clang for that target, `ar` is llvm-ar; two jobs and four, with each
#     unit's level.
#   Linux with Cargo's jobserver (a fifo) and clang: the cold unit starts
#     as soon as the first compiler is done, whichever token it held.
# None of them sees a system header. Each must give the archive the platform's
# linker looks for, of objects in its format whose symbols hold every entry
# point of include/tamblet_abi.h and need no C++ library (no undefined C++
# symbol), and tell Cargo to link nothing but the core; under the MSVC ABI
# the objects name the C runtime crt-static asks for.
# Then the messages for a missing or too old compiler (one that compiles
# C++17 under the standard flag, one that refuses the flag), word for word.
#
# Usage: tests/build_script_runs.sh   (from anywhere; needs rustc, clang-14,
# clang-tools-14 and llvm-14)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "build_script_runs: $*" >&2
    exit 1
}

for tool in rustc clang-cl-14 clang++-14 llvm-lib-14 llvm-ar-14 llvm-nm-14 llvm-readobj-14 g++; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done

# Compiled as Cargo compiles a build script; for the Windows cases also as
# it is compiled there, where everything under cfg(unix) is left out (the
# jobserver client among it), warnings denied so that nothing goes unused.
rustc --edition 2021 --crate-name build_script_build --crate-type bin -C debuginfo=0 \
    "$root/build.rs" -o "$work/build-script"
sed 's/#\[cfg(unix)\]/#[cfg(any())]/' "$root/build.rs" >"$work/build_windows.rs"
grep -q '#\[cfg(any())\]' "$work/build_windows.rs" || fail "build.rs has no cfg(unix) parts to leave out"
rustc --edition 2021 --crate-name build_script_build --crate-type bin -C debuginfo=0 -D warnings \
    "$work/build_windows.rs" -o "$work/build-script-windows"

# The entry points of the C ABI.
mapfile -t entry_points < <(sed -nE 's/^[a-z_0-9* ]*[ *](tamblet_[a-z_]+)\(.*/\1/p' "$root/include/tamblet_abi.h")
((${#entry_points[@]} >= 5)) || fail "found only ${#entry_points[@]} entry points in include/tamblet_abi.h"

# The platform's tools by the names the build script looks for.
mkdir -p "$work/windows" "$work/mingw" "$work/macos" "$work/freebsd"
ln -s "$(command -v clang-cl-14)" "$work/windows/cl.exe"
ln -s "$(command -v llvm-lib-14)" "$work/windows/lib.exe"
for os in mingw:x86_64-w64-windows-gnu:c++ macos:aarch64-apple-darwin:clang++ freebsd:x86_64-unknown-freebsd:clang++; do
    IFS=: read -r dir triple name <<<"$os"
    printf '#!/bin/sh\necho "$*" >>%s\nexec clang++-14 --target=%s -nostdlibinc "$@"\n' "$work/$dir.calls" "$triple" >"$work/$dir/$name"
    chmod +x "$work/$dir/$name"
    ln -s "$(command -v llvm-ar-14)" "$work/$dir/ar"
done
system_path=/usr/bin:/bin

# What Cargo sets for a build script whose package is built for HOST (a proc
# macro's is), beyond OUT_DIR and the variables of each case.
cargo_env() {
    local host=$1 arch=${1%%-*}
    echo "HOST=$host TARGET=$host CARGO_MANIFEST_DIR=$root CARGO_PKG_NAME=tamblet OPT_LEVEL=0 DEBUG=true PROFILE=debug"
    echo "RUSTC=$(command -v rustc) CARGO_CFG_TARGET_ARCH=$arch CARGO_CFG_TARGET_ENDIAN=little CARGO_CFG_TARGET_POINTER_WIDTH=64"
    case $host in
    *-windows-msvc) echo "CARGO_CFG_TARGET_OS=windows CARGO_CFG_TARGET_FAMILY=windows CARGO_CFG_WINDOWS= CARGO_CFG_TARGET_ENV=msvc CARGO_CFG_TARGET_VENDOR=pc" ;;
    *-windows-gnu) echo "CARGO_CFG_TARGET_OS=windows CARGO_CFG_TARGET_FAMILY=windows CARGO_CFG_WINDOWS= CARGO_CFG_TARGET_ENV=gnu CARGO_CFG_TARGET_VENDOR=pc" ;;
    *-apple-darwin) echo "CARGO_CFG_TARGET_OS=macos CARGO_CFG_TARGET_FAMILY=unix CARGO_CFG_UNIX= CARGO_CFG_TARGET_ENV= CARGO_CFG_TARGET_VENDOR=apple" ;;
    *-freebsd) echo "CARGO_CFG_TARGET_OS=freebsd CARGO_CFG_TARGET_FAMILY=unix CARGO_CFG_UNIX= CARGO_CFG_TARGET_ENV= CARGO_CFG_TARGET_VENDOR=unknown" ;;
    *-linux-gnu) echo "CARGO_CFG_TARGET_OS=linux CARGO_CFG_TARGET_FAMILY=unix CARGO_CFG_UNIX= CARGO_CFG_TARGET_ENV=gnu CARGO_CFG_TARGET_VENDOR=unknown" ;;
    esac
}

# run_script NAME HOST PATH VAR=VALUE…: the build script in a clean
# environment (the one compiled as on Windows for a Windows host); its
# stdout, stderr and status in $work/NAME.{out,err,status}.
run_script() {
    local name=$1 host=$2 path=$3 script="$work/build-script"
    shift 3
    [[ "$host" != *-windows-* ]] || script="$work/build-script-windows"
    mkdir -p "$work/$name"
    local status=0
    # shellcheck disable=SC2046 # cargo_env prints words
    env -i PATH="$path" OUT_DIR="$work/$name" $(cargo_env "$host") "$@" \
        "$script" >"$work/$name.out" 2>"$work/$name.err" || status=$?
    echo "$status" >"$work/$name.status"
}

# check_build NAME ARCHIVE FORMAT SYMBOL_PREFIX UNITS [DEFAULTLIB]
check_build() {
    local name=$1 archive=$2 format=$3 prefix=$4 units=$5 crt=${6:-}
    local lib="$work/$name/$archive"
    [[ "$(cat "$work/$name.status")" == 0 ]] || { cat "$work/$name.err" >&2; fail "$name: the build script failed"; }
    [[ ! -s "$work/$name.err" ]] || { cat "$work/$name.err" >&2; fail "$name: the build script wrote to stderr"; }
    # Cargo is told to link the core, from OUT_DIR, and nothing else.
    local links
    links=$(grep -E '^cargo:rustc-link-(lib|search)=' "$work/$name.out" || true)
    [[ "$links" == "cargo:rustc-link-search=native=$work/$name"$'\n'"cargo:rustc-link-lib=static=tamblet_core" ]] ||
        fail "$name: told Cargo to link:"$'\n'"$links"
    [[ -f "$lib" ]] || fail "$name: no $archive in OUT_DIR: $(ls "$work/$name")"
    # Every member in the platform's object format, one per unit.
    local formats
    formats=$(llvm-readobj-14 --file-headers "$lib" | sed -n 's/^Format: //p' | sort | uniq -c | sed 's/^ *//')
    [[ "$formats" == "$units $format" ]] || fail "$name: expected $units members of $format, found: $formats"
    # The C ABI's entry points defined; nothing that no member defines is C++
    # (Itanium names start with _Z, MSVC's with ?).
    llvm-nm-14 --defined-only --extern-only --just-symbol-name "$lib" 2>/dev/null | sort -u >"$work/$name.defined"
    local entry
    for entry in "${entry_points[@]}"; do
        grep -qx "$prefix$entry" "$work/$name.defined" || fail "$name: $archive does not define $prefix$entry"
    done
    local cxx_undefined
    llvm-nm-14 --undefined-only --just-symbol-name "$lib" 2>/dev/null | sort -u | comm -23 - "$work/$name.defined" >"$work/$name.undefined"
    cxx_undefined=$(grep -E '^(\?|_{1,2}Z)' "$work/$name.undefined" || true)
    [[ -z "$cxx_undefined" ]] || fail "$name: the core needs C++ library symbols:"$'\n'"$cxx_undefined"
    if [[ -n "$crt" ]]; then
        local directives
        directives=$(llvm-readobj-14 --coff-directives "$lib" | grep -c "/DEFAULTLIB:$crt" || true)
        [[ "$directives" == "$units" ]] || fail "$name: $directives of $units objects ask for $crt"
    fi
    echo "build_script_runs: $name: $archive, $units $format objects, the ${#entry_points[@]} entry points, no C++ library: ok"
    echo "build_script_runs: $name: needs $(tr '\n' ' ' <"$work/$name.undefined")"
}

windows=x86_64-pc-windows-msvc
features=fxsr,sse,sse2
# On Windows Cargo's jobserver is a semaphore named in CARGO_MAKEFLAGS.
run_script msvc-default "$windows" "$work/windows:$system_path" \
    CARGO_CFG_TARGET_FEATURE="$features" NUM_JOBS=4 \
    CARGO_MAKEFLAGS="-j --jobserver-fds=__rust_jobserver_semaphore_3128 --jobserver-auth=__rust_jobserver_semaphore_3128"
check_build msvc-default tamblet_core.lib COFF-x86-64 "" 2 msvcrt.lib

run_script msvc-clang-cl "$windows" "$system_path" \
    CARGO_CFG_TARGET_FEATURE="$features,crt-static" NUM_JOBS=3 TAMBLET_WERROR=1 \
    CXX=clang-cl-14 AR=llvm-lib-14
check_build msvc-clang-cl tamblet_core.lib COFF-x86-64 "" 4 libcmt.lib

# clang for the MSVC ABI in GCC's syntax (as LLVM installs clang++ on
# Windows), named with an argument in CXX. It picks no C runtime itself.
run_script msvc-clang++ "$windows" "$system_path" \
    CARGO_CFG_TARGET_FEATURE="$features" NUM_JOBS=2 TAMBLET_WERROR=1 \
    CXX="clang++-14 --target=$windows" AR=llvm-lib-14
check_build msvc-clang++ tamblet_core.lib COFF-x86-64 "" 3

run_script mingw x86_64-pc-windows-gnu "$work/mingw:$system_path" \
    CARGO_CFG_TARGET_FEATURE="$features" NUM_JOBS=2
check_build mingw libtamblet_core.a COFF-x86-64 "" 3
# Code for Windows is position-independent anyway; MinGW's gcc warns of -fPIC.
grep -q -- ' -c ' "$work/mingw.calls" || fail "mingw: the compiler on PATH was not used"
! grep -q -- -fPIC "$work/mingw.calls" || fail "mingw: compiled with -fPIC"

# g++ (this machine's, standing in for MinGW's in its flags) keeps its unwind
# tables for a Windows target, where the system walks stacks by them, and
# leaves them out for Linux, where nothing unwinds through the core.
for case in gcc-windows:x86_64-pc-windows-gnu gcc-linux:x86_64-unknown-linux-gnu; do
    IFS=: read -r name triple <<<"$case"
    mkdir -p "$work/$name.bin"
    printf '#!/bin/sh\necho "$*" >>%s\nexec %s "$@"\n' "$work/$name.calls" "$(command -v g++)" >"$work/$name.bin/c++"
    chmod +x "$work/$name.bin/c++"
    run_script "$name" "$triple" "$work/$name.bin:$system_path" CARGO_CFG_TARGET_FEATURE="$features" NUM_JOBS=2
    [[ "$(cat "$work/$name.status")" == 0 ]] || { cat "$work/$name.err" >&2; fail "$name: the build script failed"; }
    grep -q -- '-Og .* -c ' "$work/$name.calls" || fail "$name: g++ was not called at its level"
done
! grep -q -- -fno-asynchronous-unwind-tables "$work/gcc-windows.calls" || fail "gcc-windows: compiled without unwind tables"
grep -q -- '-fno-asynchronous-unwind-tables.* -c ' "$work/gcc-linux.calls" || fail "gcc-linux: compiled with unwind tables"
echo "build_script_runs: g++ keeps unwind tables for Windows only: ok"

run_script macos aarch64-apple-darwin "$work/macos:$system_path" \
    CARGO_CFG_TARGET_FEATURE=aes,crc,neon,sha2 NUM_JOBS=2
check_build macos libtamblet_core.a "Mach-O arm64" _ 3
grep -q -- '-fPIC.* -c ' "$work/macos.calls" || fail "macos: not compiled with -fPIC"
# Each unit's level as the compiler was called: "unitN.cpp  -O1 -inline-threshold=T;".
levels_of() {
    grep -- ' -c ' "$work/$1.calls" | while read -r call; do
        echo "$(grep -o 'unit[0-9]*\.cpp' <<<"$call") $(grep -o -- ' -O[0-9s]\| -inline-threshold=[0-9]*' <<<"$call" | tr -d '\n')"
    done | sort | tr '\n' ';'
}
# Of two units, the first at clang's full level, the second at the warm one;
# the cold unit last, at -O0.
levels=$(levels_of macos)
[[ "$levels" == "unit0.cpp  -O1 -inline-threshold=75;unit1.cpp  -O1 -inline-threshold=10;unit2.cpp  -O0;" ]] ||
    fail "macos: units and levels: $levels"

run_script freebsd x86_64-unknown-freebsd "$work/freebsd:$system_path" \
    CARGO_CFG_TARGET_FEATURE="$features" NUM_JOBS=4
check_build freebsd libtamblet_core.a elf64-x86-64 "" 5
# Of four units, the sources that need the full level fill two.
levels=$(levels_of freebsd)
[[ "$levels" == "unit0.cpp  -O1 -inline-threshold=75;unit1.cpp  -O1 -inline-threshold=75;unit2.cpp  -O1 -inline-threshold=10;unit3.cpp  -O1 -inline-threshold=10;unit4.cpp  -O0;" ]] ||
    fail "freebsd: units and levels: $levels"

# Linux with Cargo's jobserver (a fifo holding one token for NUM_JOBS=2) and
# clang: the job after the two hot units (the cold one) starts as soon as
# the first of them is done, on the token that compiler held, whichever
# token that was. unit1's compiler is held back 2 s after it is done, so
# that unit0, which has the build script's own token, always finishes
# first. Every token is given back.
cat >"$work/clang-timed" <<EOF
#!/bin/sh
unit=\$(echo "\$*" | sed -n 's/.*\/\(unit[0-9]*\)\.cpp.*/\1/p')
[ -z "\$unit" ] || echo "start \$unit \$(date +%s%N)" >>"$work/timed.calls"
clang++-14 "\$@" || exit
[ "\$unit" != unit1 ] || sleep 2
[ -z "\$unit" ] || echo "end \$unit \$(date +%s%N)" >>"$work/timed.calls"
EOF
chmod +x "$work/clang-timed"
mkfifo "$work/fifo"
exec 3<>"$work/fifo"
printf + >&3
run_script jobserver x86_64-unknown-linux-gnu "$system_path" CARGO_CFG_TARGET_FEATURE="$features" NUM_JOBS=2 \
    CXX="$work/clang-timed" CARGO_MAKEFLAGS="-j --jobserver-auth=fifo:$work/fifo"
check_build jobserver libtamblet_core.a elf64-x86-64 "" 3
at() { sed -n "s/^$1 $2 //p" "$work/timed.calls"; }
(($(at start unit2) < $(at end unit1))) ||
    fail "jobserver: the cold unit waited for the last hot unit:"$'\n'"$(cat "$work/timed.calls")"
tokens=$(timeout 1 dd bs=1 count=2 <&3 2>/dev/null || true)
[[ "$tokens" == "+" ]] || fail "jobserver: the fifo holds '$tokens' after the build, expected the one token"
exec 3<&-
echo "build_script_runs: jobserver: the cold unit started when the first hot unit was done: ok"

# The messages: nothing for Cargo, one error and one help line, exit 1.
printf '#!/bin/sh\nexec g++ "$@" -std=c++17\n' >"$work/g++17"
printf '#!/bin/sh\nexec clang-cl-14 "$@" /std:c++17\n' >"$work/cl17"
cat >"$work/g++9" <<'EOF'
#!/bin/sh
case " $* " in
*" -std=c++20 "*) echo "g++: error: unrecognized command-line option '-std=c++20'; did you mean '-std=c++2a'?" >&2; exit 1 ;;
esac
exec g++ "$@"
EOF
chmod +x "$work/g++17" "$work/cl17" "$work/g++9"
linux=x86_64-unknown-linux-gnu
msvc_help="help: install or update the Visual Studio C++ build tools (2019 16.11 or later) and build from a Developer Command Prompt, which puts cl.exe on PATH, or set CXX (HOST_CXX when cross-compiling) to a C++20 compiler"
gnu_help="help: install g++ or clang++ (GCC 12 and Clang 14 are tested), or set CXX (HOST_CXX when cross-compiling) to a C++20 compiler"
# name | host | PATH | variables | the message
messages=(
    "missing|$linux|$system_path|CXX=/nonexistent/c++|error: tamblet needs a C++20 compiler, and \`/nonexistent/c++\` (set by CXX) cannot be run: not found
$gnu_help"
    "too-old|$linux|$system_path|CXX=$work/g++17|error: tamblet needs a C++20 compiler, and \`$work/g++17\` (set by CXX) is too old: under -std=c++20 it compiles C++17 (__cplusplus 201703)
help: install a newer g++ or clang++ (GCC 12 and Clang 14 are tested), or set CXX (HOST_CXX when cross-compiling) to a C++20 compiler"
    "rejects-std|$linux|$system_path|CXX=$work/g++9|error: tamblet needs a C++20 compiler, and \`$work/g++9\` (set by CXX) is too old: it rejects -std=c++20: g++: error: unrecognized command-line option '-std=c++20'; did you mean '-std=c++2a'?
help: install a newer g++ or clang++ (GCC 12 and Clang 14 are tested), or set CXX (HOST_CXX when cross-compiling) to a C++20 compiler"
    "too-old-cl|$windows|$system_path|CXX=$work/cl17|error: tamblet needs a C++20 compiler, and \`$work/cl17\` (set by CXX) is too old: under /std:c++20 it compiles C++17 (_MSVC_LANG 201703)
$msvc_help"
    "missing-wrapped|$linux|$system_path|HOST_CXX=ccache /nonexistent/g++|error: tamblet needs a C++20 compiler, and \`/nonexistent/g++\` (set by HOST_CXX) cannot be run: not found
$gnu_help"
    "no-cl.exe|$windows|$system_path||error: tamblet needs a C++20 compiler, and \`cl.exe\` (the default for $windows) cannot be run: not found
$msvc_help"
)
for case in "${messages[@]}"; do
    IFS='|' read -r name host path var expected <<<"$case"
    expected=${case#*|*|*|*|}
    vars=()
    [[ -z "$var" ]] || vars=("$var")
    run_script "$name" "$host" "$path" CARGO_CFG_TARGET_FEATURE="$features" NUM_JOBS=2 "${vars[@]}"
    [[ "$(cat "$work/$name.status")" == 1 ]] || fail "$name: exit status $(cat "$work/$name.status"), expected 1"
    [[ ! -s "$work/$name.out" ]] || fail "$name: the build script told Cargo: $(head -n 3 "$work/$name.out")"
    [[ "$(cat "$work/$name.err")" == "$expected" ]] ||
        fail "$name: the message is"$'\n'"$(cat "$work/$name.err")"$'\n'"expected"$'\n'"$expected"
    echo "build_script_runs: message $name: ok"
done
echo "build_script_runs: ok"
