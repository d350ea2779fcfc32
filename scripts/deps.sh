#!/usr/bin/env bash
# Installs from Debian's archive, when missing, what the run command (`deps.sh run`) or the
# test command (`deps.sh test`, the default) needs.
set -euo pipefail

# Builds the engine, quorvec-expand and the proc-macro crate's C++ half.
BUILD=(cmake g++ make)
# Crates the workspace's manifests name, served by Debian as a local cargo registry. Cargo
# resolves every member's dependencies at once, so running the demo needs them too.
CRATES=(librust-trybuild-dev librust-serde-dev librust-serde-derive-dev librust-serde-json-dev
        librust-bincode-dev librust-serde-test-dev librust-criterion-dev)
# C++ test and benchmark libraries.
TEST_LIBS=(libgtest-dev libbenchmark-dev)
# Crates of the scratch crates that bench/rustc/compare.sh measures against.
BENCH_CRATES=(librust-syn-dev librust-quote-dev librust-proc-macro2-dev)
# Real-world Rust sources that the lexer and parser are run over.
CORPUS=(librust-regex-dev librust-rand-dev librust-libc-dev librust-bitflags-dev
        librust-log-dev librust-itertools-dev librust-memchr-dev librust-smallvec-dev
        librust-hashbrown-dev librust-indexmap-dev librust-bytes-dev librust-num-traits-dev
        librust-byteorder-dev librust-either-dev librust-once-cell-dev
        librust-crossbeam-utils-dev librust-rayon-dev librust-time-dev librust-chrono-dev
        librust-clap-dev librust-nom-dev librust-toml-dev librust-unicode-width-dev
        librust-semver-dev librust-thiserror-dev librust-anyhow-dev librust-bincode-dev
        librust-serde-test-dev librust-tempfile-dev librust-walkdir-dev librust-url-dev
        librust-base64-dev librust-hex-dev librust-sha2-dev)

case "${1:-test}" in
  run) wanted=("${BUILD[@]}" "${CRATES[@]}") ;;
  test) wanted=("${BUILD[@]}" "${CRATES[@]}" "${TEST_LIBS[@]}" "${BENCH_CRATES[@]}" "${CORPUS[@]}") ;;
  *) echo "usage: scripts/deps.sh [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
