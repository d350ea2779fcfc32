#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's archive, when missing.
set -euo pipefail

# Build tools and C++ test libraries.
TOOLS=(cmake g++ make libgtest-dev libbenchmark-dev)
# Crates the Rust tests use, served by Debian as a local cargo registry.
CRATES=(librust-trybuild-dev librust-serde-dev librust-serde-derive-dev librust-serde-json-dev
        librust-syn-dev librust-quote-dev librust-proc-macro2-dev
        librust-bincode-dev librust-serde-test-dev)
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

missing=()
for p in "${TOOLS[@]}" "${CRATES[@]}" "${CORPUS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
