#!/usr/bin/env bash
# Builds and runs every test: the C++ engine (plain and under ASan/UBSan) and the Rust workspace.
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH="$HOME/.cargo/bin:$PATH"
jobs="$(nproc)"

scripts/deps.sh

echo "== engine (C++)"
cmake --preset default >/dev/null
cmake --build --preset default -j"$jobs"
ctest --preset default -j"$jobs"

echo "== engine under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$jobs"
ctest --preset sanitize -j"$jobs"

echo "== Rust workspace"
scripts/cargo-offline.sh test --workspace
scripts/cargo-offline.sh clippy --workspace --all-targets -- -D warnings
scripts/cargo-offline.sh fmt --all --check
