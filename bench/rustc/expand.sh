#!/usr/bin/env bash
# Usage: bench/rustc/expand.sh [--record] [--groups N] [--runs N] [--no-callgrind]
#
# What rustc spends on parsing and expanding a crate of N groups (default 500) of
# the four macros (a derive(ULE) struct, a derive(VarULE) struct, a #[make_ule]
# struct and enum, a #[make_varule] struct with several unsized fields), against
#   hand     the same crate written out by hand (quorvec-expand's output), and
#   nothing  the same items under a derive that returns nothing (one call per item).
# Times are parse_crate + expand_crate from -Z time-passes, median of --runs (default 5);
# instructions are counted by callgrind in the same two passes, which holds steady on a
# busy machine. Scratch crates go to target/bench-rustc/; --record writes the tables
# into bench/README.md.
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
templates="$repo/bench/rustc/templates"
scratch="$repo/target/bench-rustc"
logs="$scratch/logs-expand"
readme="$repo/bench/README.md"
# shellcheck source=bench/record.sh
source "$repo/bench/record.sh"
cargo_offline="$repo/scripts/cargo-offline.sh"

groups=500
runs=5
record=0
callgrind=1

# Path dependencies would otherwise build incrementally; users get these crates from a registry.
export CARGO_INCREMENTAL=0
export PATH="$HOME/.cargo/bin:$PATH"

usage() { sed -n '2,13s/^# \{0,1\}//p' "$0"; }
die() { printf 'expand.sh: %s\n' "$*" >&2; exit 1; }
note() { printf '== %s\n' "$*" >&2; }

parse_args() {
    while (($#)); do
        case "$1" in
            --record) record=1 ;;
            --groups) groups="${2:?--groups needs a number}"; shift ;;
            --runs) runs="${2:?--runs needs a number}"; shift ;;
            --no-callgrind) callgrind=0 ;;
            -h | --help) usage; exit 0 ;;
            *) usage >&2; die "unknown argument: $1" ;;
        esac
        shift
    done
    [[ "$groups" =~ ^[1-9][0-9]*$ ]] || die "--groups must be a positive integer, got '$groups'"
    [[ "$runs" =~ ^[1-9][0-9]*$ ]] || die "--runs must be a positive integer, got '$runs'"
    if ((callgrind)) && ! command -v valgrind >/dev/null; then
        note "valgrind is not installed: no instruction counts"
        callgrind=0
    fi
}

run_logged() {
    local log="$1" what="$2"
    shift 2
    if ! "$@" >"$log" 2>&1; then
        printf '\n%s failed; last lines of %s:\n' "$what" "$log" >&2
        tail -n 25 "$log" >&2
        die "$what failed"
    fi
}

median() {
    printf '%s\n' "$@" | sort -g | awk '
        { v[NR] = $1 }
        END { printf "%.4f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# --- the crates ------------------------------------------------------------------

# One group of items. $1 is the group number; $2 is `ours` (our macros) or `nothing`.
group() {
    local i="$1" kind="$2" ule varule make_ule make_ule_enum make_varule
    if [[ "$kind" == ours ]]; then
        ule='#[derive(Copy, Clone, quorvec::ule::ULE)]'
        varule='#[derive(quorvec::ule::VarULE)]'
        make_ule="#[quorvec::make_ule(Date${i}ULE)]"
        make_ule_enum="#[quorvec::make_ule(Level${i}ULE)]"
        make_varule="#[quorvec::make_varule(Entry${i}ULE)]"
    else
        ule='#[derive(Copy, Clone, bench_nothing::Nothing)]'
        varule='#[derive(bench_nothing::Nothing)]'
        make_ule='#[derive(bench_nothing::Nothing)]'
        make_ule_enum="$make_ule"
        make_varule="$make_ule"
    fi
    cat <<RUST
$ule
#[repr(C, packed)]
pub struct Rec$i {
    pub id: <u32 as quorvec::ule::AsULE>::ULE,
    pub kind: u8,
    pub flags: [u8; 4],
    pub on: bool,
}

$varule
#[repr(C, packed)]
pub struct Label$i {
    pub id: <u16 as quorvec::ule::AsULE>::ULE,
    pub kind: u8,
    pub text: str,
}

$make_ule
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Date$i {
    pub year: u16,
    pub month: u8,
    pub day: u8,
}

$make_ule_enum
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Level$i {
    Low = 0,
    Mid = 1,
    High = 2,
}

$make_varule
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Entry$i<'a> {
    pub key: u16,
    pub word: Cow<'a, str>,
    pub counts: QuorVec<'a, u32>,
    pub note: &'a str,
}

RUST
}

# Copies the crate template into target/bench-rustc/<name> and writes its src/lib.rs from stdin.
stage() {
    local name="$1" dir="$scratch/$1"
    rm -rf "$dir"
    cp -r "$templates/expand-groups" "$dir"
    sed -i -e "s|@REPO@|$repo|g" -e "s|path = \"../nothing\"|path = \"$scratch/nothing\"|" "$dir/Cargo.toml"
    mkdir -p "$dir/src"
    cat >"$dir/src/lib.rs"
    run_logged "$logs/$name.lock.log" "resolving $name" \
        "$cargo_offline" generate-lockfile --manifest-path "$dir/Cargo.toml"
}

write_crates() {
    local i prelude
    # make_varule knows its unsized fields by the last segment of a one-segment path.
    prelude=$'#![allow(dead_code)]\n\nuse quorvec::QuorVec;\nuse std::borrow::Cow;\n\n'
    rm -rf "$scratch/nothing"
    cp -r "$templates/nothing" "$scratch/nothing"
    {
        printf '//! Generated by bench/rustc/expand.sh: %d groups of the four macros.\n%s' "$groups" "$prelude"
        for ((i = 0; i < groups; i++)); do group "$i" ours; done
    } | stage groups-ours
    {
        printf '//! Generated by bench/rustc/expand.sh: the same items under a derive that returns nothing.\n%s' "$prelude"
        for ((i = 0; i < groups; i++)); do group "$i" nothing; done
    } | stage groups-nothing
    local expand="$repo/build/default/quorvec-expand"
    if [[ ! -x "$expand" ]]; then
        run_logged "$logs/expand-configure.log" "configuring quorvec-expand" cmake --preset default -S "$repo"
        run_logged "$logs/expand-build.log" "building quorvec-expand" \
            cmake --build "$repo/build/default" --target quorvec-expand -j8
    fi
    "$expand" "$scratch/groups-ours/src/lib.rs" | stage groups-hand ||
        die "quorvec-expand failed on the generated crate"
}

# --- time-passes ---------------------------------------------------------------------

# Seconds of one pass in a -Z time-passes log.
pass_time() { awk -v pass="$2" '$NF == pass { print $2 + 0; exit }' "$1"; }

declare -A seconds
declare -A instructions

# The median of parse_crate + expand_crate of a crate over the runs, dependencies built first.
time_crate() {
    local name="$1" manifest="$scratch/$1/Cargo.toml" run log parse expand sums=()
    export CARGO_TARGET_DIR="$scratch/$name/target"
    # The same environment for every step, so the dependencies are built once.
    export RUSTC_BOOTSTRAP=1
    run_logged "$logs/$name.warm.log" "building $name" "$cargo_offline" build --manifest-path "$manifest"
    for ((run = 1; run <= runs; run++)); do
        log="$logs/$name.time-passes$run.log"
        touch "$scratch/$name/src/lib.rs"
        run_logged "$log" "time-passes build of $name" \
            "$cargo_offline" rustc --manifest-path "$manifest" -- -Z time-passes
        parse="$(pass_time "$log" parse_crate)"
        expand="$(pass_time "$log" expand_crate)"
        [[ -n "$parse" && -n "$expand" ]] || die "no parse_crate or expand_crate line in $log"
        sums+=("$(awk -v a="$parse" -v b="$expand" 'BEGIN { print a + b }')")
        note "$name run $run: parse_crate ${parse}s + expand_crate ${expand}s"
    done
    seconds[$name]="$(median "${sums[@]}")"
    unset CARGO_TARGET_DIR RUSTC_BOOTSTRAP
}

# --- instructions ----------------------------------------------------------------------

# Instructions of parse_crate + expand_crate: rustc's command for the crate, run under
# callgrind with counting on in those two passes only, and -Z unpretty=expanded so that
# nothing after expansion runs.
count_crate() {
    local name="$1" dir="$scratch/$1" out="$logs/$1.callgrind"
    export CARGO_TARGET_DIR="$scratch/$name/target" RUSTC_BOOTSTRAP=1
    touch "$dir/src/lib.rs"
    local line
    line="$("$cargo_offline" build -v --manifest-path "$dir/Cargo.toml" 2>&1 |
        grep -E "Running \`.*--crate-name bench_expand_groups" | tail -n 1)" ||
        die "no rustc command for $name"
    unset CARGO_TARGET_DIR RUSTC_BOOTSTRAP
    line="${line#*Running \`}"
    line="${line%\`}"
    line="$(sed -e 's/--error-format=json --json=[^ ]* //' -e 's/--emit=[^ ]*/--emit=metadata/' <<<"$line")"
    note "$name under callgrind"
    (cd "$dir" && eval "RUSTC_BOOTSTRAP=1 valgrind --tool=callgrind --callgrind-out-file='$out' \
        --collect-atstart=no --toggle-collect='rustc_interface::passes::parse' \
        --toggle-collect='<rustc_expand::expand::MacroExpander>::expand_crate' \
        $line -Z unpretty=expanded" >/dev/null 2>"$logs/$name.callgrind.log") ||
        die "callgrind run of $name failed (see $logs/$name.callgrind.log)"
    instructions[$name]="$(awk '$1 == "totals:" { print $2 }' "$out")"
    [[ -n "${instructions[$name]}" ]] || die "no totals in $out"
}

# --- report --------------------------------------------------------------------------------

# The backticks are Markdown.
# shellcheck disable=SC2016
tables() {
    local calls=$((5 * groups)) hand_s="${seconds[groups-hand]}" hand_i="${instructions[groups-hand]:-}"
    printf 'Measured %s on %s, %s (%s CPUs, load %s): %d groups, %d macro calls; times are the median of %d runs.\n\n' \
        "$(date -u +%Y-%m-%d)" "$(uname -m)" "$(rustc --version)" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)" \
        "$groups" "$calls" "$runs"
    printf '| Crate | `parse_crate` + `expand_crate` (s) | / hand-written |'
    if ((callgrind)); then printf ' instructions (M) | / hand-written | per group (k) |'; fi
    printf '\n|---|---:|---:|'
    if ((callgrind)); then printf -- '---:|---:|---:|'; fi
    printf '\n'
    local name label
    for name in groups-ours groups-hand groups-nothing; do
        case "$name" in
            groups-ours) label='our macros' ;;
            groups-hand) label='written out by hand (`quorvec-expand` output)' ;;
            groups-nothing) label='the items under a derive that returns nothing' ;;
        esac
        awk -v l="$label" -v s="${seconds[$name]}" -v h="$hand_s" 'BEGIN { printf "| %s | %.3f | %.2f× |", l, s, s / h }'
        if ((callgrind)); then
            awk -v i="${instructions[$name]}" -v h="$hand_i" -v g="$groups" \
                'BEGIN { printf " %.0f | %.2f× | %.0f |", i / 1e6, i / h, i / g / 1e3 }'
        fi
        printf '\n'
    done
}

# Replaces the block between the markers in bench/README.md, or appends one.
record_tables() {
    tables >"$logs/tables.md"
    record_block expand.sh "$logs/tables.md" "$readme"
    note "recorded in $readme"
}

main() {
    parse_args "$@"
    rm -rf "$logs"
    mkdir -p "$scratch" "$logs"
    write_crates
    local name
    for name in groups-ours groups-hand groups-nothing; do time_crate "$name"; done
    if ((callgrind)); then
        for name in groups-ours groups-hand groups-nothing; do count_crate "$name"; done
    fi
    printf '\n'
    tables
    if ((record)); then record_tables; fi
}

main "$@"
