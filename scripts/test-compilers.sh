#!/usr/bin/env bash
# Builds the macro crate with clang (the workspace tests use the default compiler) and checks
# what its build script says when the variables that choose the compiler name none.
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH="$HOME/.cargo/bin:$PATH"
cargo=scripts/cargo-offline.sh
scratch=target/compiler-checks
host="$(rustc -vV | sed -n 's/^host: //p')"
host_underscored="${host//-/_}"
passed=0

ok() { passed=$((passed + 1)); printf 'ok: %s\n' "$*"; }
fail() { printf 'FAILED: %s\n' "$*" >&2; exit 1; }

# clang++, else the newest clang++-N on the PATH.
find_clang() {
    command -v clang++ && return
    compgen -c clang++- | grep -E '^clang\+\+-[0-9]+$' | sort -t- -k2 -n | tail -n 1
}

# The build script's output (cargo keeps it per build dir) names the compiler it used.
engine_line() {
    cat "$1"/debug/build/quorvec_derive-*/output 2>/dev/null | grep '^engine: ' || true
}

# Builds quorvec_derive with CXX=clang++ and runs the integration tests against it.
check_clang() {
    local clang dir="$scratch/clang"
    clang="$(find_clang || true)"
    if [[ -z "$clang" ]]; then
        echo "skipped: no clang++ installed; the macro crate was built with the default compiler only"
        return
    fi
    CXX="$clang" CARGO_TARGET_DIR="$dir" "$cargo" test -q -p quorvec_derive_tests \
        --test derive_ule --test derive_varule >"$dir.log" 2>&1 || { tail -n 30 "$dir.log"; fail "build with CXX=$clang"; }
    engine_line "$dir" | grep -qF "\`$clang\` (from CXX)" || fail "the build with CXX=$clang did not use it: $(engine_line "$dir")"
    ok "macro crate built with CXX=$clang ($("$clang" --version | head -n 1)), integration tests pass"

    # Changing HOST_CXXFLAGS reruns the script, and its flags reach the compiler ahead of CXXFLAGS.
    local out
    if out="$(CXX="$clang" CXXFLAGS=-DQV_UNUSED HOST_CXXFLAGS=-fno-such-flag CARGO_TARGET_DIR="$dir" \
        "$cargo" build -p quorvec_derive 2>&1)"; then
        fail "HOST_CXXFLAGS=-fno-such-flag did not reach the compiler"
    fi
    grep -qF 'CXX selects the compiler, HOST_CXXFLAGS adds flags' <<<"$out" ||
        fail "no compiler-failure message for a bad HOST_CXXFLAGS:"$'\n'"$out"
    ok "HOST_CXXFLAGS change rebuilds the engine and its flags win over CXXFLAGS"
}

# Each row: the variable the message must name, then the environment. Every row also sets a
# real compiler in a less specific form, which must lose.
missing_compiler_rows=(
    "CXX|CXX=/nonexistent/c++"
    "HOST_CXX|CXX=c++ HOST_CXX=/nonexistent/c++"
    "CXX_$host_underscored|HOST_CXX=c++ CXX_$host_underscored=/nonexistent/c++"
    "CXX_$host|CXX_$host_underscored=c++ CXX_$host=/nonexistent/c++"
)

# A compiler that does not exist stops the build with one line that names the variable.
check_missing_compiler() {
    local row var assignments out expected
    for row in "${missing_compiler_rows[@]}"; do
        var="${row%%|*}"
        read -r -a assignments <<<"${row#*|}"
        if out="$(env "${assignments[@]}" CARGO_TARGET_DIR="$scratch/missing" "$cargo" build -p quorvec_derive 2>&1)"; then
            fail "${row#*|}: the build succeeded"
        fi
        expected="error: quorvec_derive needs a C++20 compiler: \`/nonexistent/c++\` (from $var) was not found; set $var to one"
        grep -qF "$expected" <<<"$out" || fail "${row#*|}: expected '$expected' in:"$'\n'"$out"
        if grep -qE 'panicked|RUST_BACKTRACE' <<<"$out"; then fail "${row#*|}: the build script panicked:"$'\n'"$out"; fi
        [[ "$var" != CXX ]] || printf '%s\n' "$(grep -F 'error: quorvec_derive needs' <<<"$out" | sed 's/^ *//')"
        ok "${row#*|}: one-line message naming $var"
    done
}

# Runs the build script that the missing-compiler builds left, as cargo would run it, with
# OUT_DIR in $1 and no CXX unless the assignments that follow set one; its output goes to $1/output.
run_build_script() {
    local dir="$1" script
    shift
    # shellcheck disable=SC2012 # cargo names these directories with hex hashes
    script="$(ls -t "$scratch"/missing/debug/build/quorvec_derive-*/build-script-build | head -n 1)"
    mkdir -p "$dir/out"
    env -u CXX OUT_DIR="$PWD/$dir/out" HOST="$host" CARGO_CFG_TARGET_OS="$(uname -s | tr '[:upper:]' '[:lower:]')" \
        CARGO_CFG_TARGET_ENV=gnu CARGO_MANIFEST_DIR="$PWD/quorvec_derive" "$@" "$script" >"$dir/output" 2>&1
}

# The script takes free jobserver tokens for parallel units and gives every one back, also
# when the compile fails. It runs as cargo would run it, with a fifo standing in for the pipe.
check_jobserver() {
    local dir="$scratch/jobserver" fd flags want tokens status
    rm -rf "$dir"
    mkdir -p "$dir"
    mkfifo "$dir/tokens"
    exec {fd}<>"$dir/tokens"
    printf '+++' >&"$fd"
    for flags in "" -fno-such-flag; do
        want=0
        [[ -z "$flags" ]] || want=1
        status=0
        run_build_script "$dir" NUM_JOBS=4 CXXFLAGS="$flags" \
            CARGO_MAKEFLAGS="-j4 --jobserver-fds=$fd,$fd --jobserver-auth=$fd,$fd" || status=1
        ((status == want)) || { cat "$dir/output"; fail "build script with CXXFLAGS='$flags' exited $status"; }
        grep -q '^engine: .*units:.* | ' "$dir/output" || fail "no parallel units with 3 free tokens: $(grep '^engine' "$dir/output")"
        tokens=""
        read -r -t 1 -N 3 tokens <&"$fd" || true
        [[ "$tokens" == "+++" ]] || fail "CXXFLAGS='$flags': ${#tokens} of 3 jobserver tokens came back"
        printf '%s' "$tokens" >&"$fd"
        ok "jobserver: parallel units, all 3 tokens back after a ${flags:+failed }build"
    done
    exec {fd}>&-
}

# Each row: what follows the compiler in CXX, CXXFLAGS, and the C++ runtime the script must link.
stdlib_rows=(
    "-stdlib=libc++||c++"
    "|-stdlib=libc++|c++"
    "-stdlib=libc++|-stdlib=libstdc++|stdc++"
)
# A -stdlib= chooses the runtime to link wherever it is given, the last one winning. A stand-in
# for clang (its banner, empty objects) lets this run where libc++ is not installed.
check_stdlib() {
    local dir="$scratch/stdlib" row cxx_args flags want link
    rm -rf "$dir"
    mkdir -p "$dir"
    # With QV_KILLED set it dies by a signal when asked to compile, as the OOM killer would do.
    cat >"$dir/clang++" <<'FAKE'
#!/bin/sh
for arg; do
    [ "$arg" = --version ] && { echo "clang version 14.0.6"; exit 0; }
    [ -n "$QV_KILLED" ] && kill -9 $$
    [ "$prev" = -o ] && : >"$arg"
    prev="$arg"
done
FAKE
    chmod +x "$dir/clang++"
    for row in "${stdlib_rows[@]}"; do
        IFS='|' read -r cxx_args flags want <<<"$row"
        run_build_script "$dir" NUM_JOBS=1 CXX="$PWD/$dir/clang++ $cxx_args" CXXFLAGS="$flags" ||
            { cat "$dir/output"; fail "build script with CXX args '$cxx_args', CXXFLAGS '$flags'"; }
        link="$(sed -n 's/^cargo:rustc-link-lib=dylib=//p' "$dir/output")"
        [[ "$link" == "$want" ]] || fail "CXX args '$cxx_args', CXXFLAGS '$flags': links '$link', not '$want'"
        ok "CXX args '$cxx_args', CXXFLAGS '$flags': links $want"
    done
    # A compiler killed mid-build often prints nothing: the message says how it ended.
    if run_build_script "$dir" NUM_JOBS=1 CXX="$PWD/$dir/clang++" QV_KILLED=1; then
        fail "a compiler killed by a signal: the build script succeeded"
    fi
    grep -qE 'failed on engine/.* \(signal: 9 \(SIGKILL\)\); CXX selects the compiler' "$dir/output" ||
        fail "no signal in the message for a killed compiler:"$'\n'"$(cat "$dir/output")"
    ok "a compiler killed by a signal: the message names the signal"
}

mkdir -p "$scratch"
check_clang
check_missing_compiler
check_jobserver
check_stdlib
echo "compiler checks: $passed passed"
