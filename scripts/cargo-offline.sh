#!/usr/bin/env bash
# Runs cargo against Debian's packaged crates instead of crates.io.
#
# The source replacement lives in a private CARGO_HOME under target/, so the
# workspace itself resolves from crates.io as usual for everyone else.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
registry="${QV_CRATE_REGISTRY:-/usr/share/cargo/registry}"
home="$root/target/cargo-home"
mkdir -p "$home"
cat > "$home/config.toml" <<TOML
[source.crates-io]
replace-with = "debian-packages"

[source.debian-packages]
directory = "$registry"

[net]
offline = true
TOML
# Toolchains stay where rustup keeps them; only cargo's own home moves.
export RUSTUP_HOME="${RUSTUP_HOME:-$HOME/.rustup}"
export CARGO_HOME="$home"
exec cargo "$@"
