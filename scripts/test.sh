#!/usr/bin/env bash
# Builds and runs every test: the C++ engine (plain and under ASan/UBSan), its fuzz targets and the Rust workspace.
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH="$HOME/.cargo/bin:$PATH"
jobs="${QV_JOBS:-$(nproc)}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

scripts/deps.sh test

echo "== engine (C++)"
cmake --preset default >/dev/null
cmake --build --preset default -j"$jobs"
ctest --preset default -j"$jobs" | tee -a "$log"

echo "== engine, Release build (what a plain configure gives users)"
cmake --preset release >/dev/null
cmake --build --preset release -j"$jobs"
ctest --preset release -j"$jobs" | tee -a "$log"

echo "== engine under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$jobs"
ctest --preset sanitize -j"$jobs" | tee -a "$log"

echo "== fuzz targets (libFuzzer, ASan, UBSan): regression replays and short smoke runs, in parallel"
if command -v clang++-14 >/dev/null 2>&1; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j"$jobs"
  ctest --preset fuzz -j"$jobs" | tee -a "$log"
else
  echo "fuzz targets skipped: clang++-14 is not installed"
fi

echo "== Rust workspace"
scripts/cargo-offline.sh test --workspace 2>&1 | tee -a "$log"
# Runs each runtime benchmark once, unoptimised and untimed, so that they keep building.
scripts/cargo-offline.sh test -p quorvec --benches
scripts/cargo-offline.sh clippy --workspace --all-targets -- -D warnings
scripts/cargo-offline.sh fmt --all --check

echo "== macro crate with clang, and the build script's message when no compiler runs"
scripts/test-compilers.sh | tee -a "$log"

# Every step above stops the script on a failure, so reaching here means none failed.
ctest_ran=$(grep -oE 'tests failed out of [0-9]+' "$log" | awk '{ n += $5 } END { print n + 0 }')
cargo_ran=$(grep -oE 'test result: ok\. [0-9]+ passed' "$log" | awk '{ n += $4 } END { print n + 0 }')
compiler_ran=$(grep -oE 'compiler checks: [0-9]+ passed' "$log" | awk '{ n += $3 } END { print n + 0 }')
echo "total: $((ctest_ran + cargo_ran + compiler_ran)) passed, 0 failed"
