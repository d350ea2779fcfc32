# Sourced by the benchmark scripts: their environment, logging, statistics, and how their
# results land in bench/README.md.

# Path dependencies would otherwise build incrementally; users get these crates from a registry.
export CARGO_INCREMENTAL=0
export PATH="$HOME/.cargo/bin:$PATH"

die() { printf '%s: %s\n' "${0##*/}" "$*" >&2; exit 1; }
note() { printf '== %s\n' "$*" >&2; }

# run_logged LOG WHAT COMMAND...: runs the command with its output in LOG; on failure shows
# the end of the log and stops.
run_logged() {
    local log="$1" what="$2"
    shift 2
    if ! "$@" >"$log" 2>&1; then
        printf '\n%s failed; last lines of %s:\n' "$what" "$log" >&2
        tail -n 25 "$log" >&2
        die "$what failed"
    fi
}

# Whether `perf stat` counts user-space instructions here. It also runs where there are no
# hardware counters (in many VMs), and then reports `<not supported>` instead of a count.
perf_counts() {
    local out
    out="$(perf stat -x, -e instructions:u true 2>&1 >/dev/null)" || return 1
    awk -F, '/instructions/ && $1 ~ /^[0-9]+$/ { counted = 1 } END { exit !counted }' <<<"$out"
}

# The median of the numbers given, to four decimals.
median() {
    printf '%s\n' "$@" | sort -g | awk '
        { v[NR] = $1 }
        END { printf "%.4f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# pass_time LOG PASS: the seconds of one pass (parse_crate, expand_crate, total) from a
# -Z time-passes log.
pass_time() { awk -v pass="$2" '$NF == pass { print $2 + 0; exit }' "$1"; }

# record_block NAME BODY README: replaces what stands between `<!-- NAME results: begin -->`
# and `<!-- NAME results: end -->` in README with the file BODY, or appends such a block.
record_block() {
    local name="$1" body="$2" readme="$3"
    local begin="<!-- $name results: begin -->" end="<!-- $name results: end -->" out
    [[ -f "$readme" ]] || printf '# Benchmarks\n' >"$readme"
    out="$(mktemp "$readme.XXXXXX")"
    if grep -qF "$begin" "$readme"; then
        awk -v b="$begin" -v e="$end" -v body="$body" '
            $0 == b { print; while ((getline line < body) > 0) print line; skip = 1; next }
            $0 == e { skip = 0 }
            !skip' "$readme" >"$out"
    else
        { cat "$readme"; printf '\n%s\n' "$begin"; cat "$body"; printf '%s\n' "$end"; } >"$out"
    fi
    cat "$out" >"$readme"  # keeps the README's own permissions
    rm -f "$out"
}
