#!/usr/bin/env bash
# Runs the demo program and builds quorvec-expand.
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH="$HOME/.cargo/bin:$PATH"
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target quorvec-expand >/dev/null
scripts/cargo-offline.sh run -q -p quorvec_demo
echo
echo "quorvec-expand examples/expand.rs:"
build/default/quorvec-expand examples/expand.rs
