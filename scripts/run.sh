#!/usr/bin/env bash
# Runs the demo program, then prints examples/expand.rs with its macros expanded and formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH="$HOME/.cargo/bin:$PATH"
scripts/deps.sh run
cmake --preset default >/dev/null
cmake --build --preset default -j"${QV_JOBS:-$(nproc)}" --target quorvec-expand >/dev/null
scripts/cargo-offline.sh run -q -p quorvec_demo
echo
echo "quorvec-expand --pretty examples/expand.rs:"
build/default/quorvec-expand --pretty examples/expand.rs
