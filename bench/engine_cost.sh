#!/usr/bin/env bash
# Usage: bench/engine_cost.sh [COMPILER]
#
# Where the engine's compile goes, for the compiler given (default c++): the whole engine as
# one unit at each optimisation level, split into 1 to 4 units as build.rs splits it, each
# source file on its own with its headers, and each header on its own. Figures are 10^9 user-space instructions from `perf stat`, which hardly
# move with load from elsewhere on the machine; without perf or its hardware counters, CPU seconds
# (the median of three compiles).

# The backticks in printf formats are Markdown.
# shellcheck disable=SC2016
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
engine="$repo/quorvec_derive/engine"
cxx="${1:-c++}"
scratch="$repo/target/engine-cost"
mkdir -p "$scratch"
# shellcheck source=bench/lib.sh
source "$repo/bench/lib.sh"

if perf_counts; then unit="10⁹ instructions"; else unit="CPU s"; fi

# The cost of one compile of $1 with the flags that follow.
cost() {
    local source="$1" out="$scratch/cost.out"
    shift
    if [[ "$unit" == "CPU s" ]]; then
        # CPU time moves with load: the median of three compiles.
        local _
        for _ in 1 2 3; do
            /usr/bin/time -o "$out" -f '%U %S' "$cxx" -std=c++20 "$@" -fPIC -I "$engine" -c "$source" -o "$scratch/x.o"
            awk '{ print $1 + $2 }' "$out"
        done | sort -g | awk 'NR == 2 { printf "%.2f", $1 }'
    else
        perf stat "-x," -e instructions:u -o "$out" "$cxx" -std=c++20 "$@" -fPIC -I "$engine" -c "$source" -o "$scratch/x.o"
        awk -F, '/instructions/ { printf "%.2f", $1 / 1e9 }' "$out"
    fi
}

# A source that includes each argument, given relative to engine/ or as <header>.
includes() {
    local line
    for line in "$@"; do
        if [[ "$line" == "<"* ]]; then printf '#include %s\n' "$line"; else printf '#include "%s"\n' "$line"; fi
    done
}

mapfile -t sources < <(cd "$engine" && find . -name '*.cpp' | sed 's|^\./||' | sort)
mapfile -t headers < <(cd "$engine" && find . -name '*.h' | sed 's|^\./||' | sort)
mapfile -t std_headers < <(cd "$engine" && grep -rhoE '^#include <[a-z_]+>' . | sed 's/#include //' | sort -u)

printf '%s, %s\n\n' "$("$cxx" --version | head -n 1)" "$unit"

includes "${sources[@]}" >"$scratch/unity.cpp"
printf '| The engine as one unit | %s |\n|---|---:|\n' "$unit"
for level in -O0 -Og -O1 -Os -Oz -O2; do
    printf '| `%s` | %s |\n' "$level" "$(cost "$scratch/unity.cpp" "$level")"
done

# The sources in $1 units as build.rs plans them, read from what the build script reports in a
# fresh build with cargo's -j at $1 (the planner takes one unit per jobserver token). Prints one
# line of sources per unit.
plan_units() {
    local count="$1" target="$scratch/plan-target"
    rm -rf "$target"
    CARGO_TARGET_DIR="$target" "$repo/scripts/cargo-offline.sh" build -vv -p quorvec_derive -j"$count" \
            --manifest-path "$repo/Cargo.toml" 2>&1 |
        sed -n 's/.*engine: .*; units: //p' | head -n 1 | tr '|' '\n' | sed 's/^ *//; s/ *$//'
}

printf '\n| Units, `-Og`, as build.rs splits the sources | total | largest unit | %s each |\n|---:|---:|---:|---|\n' "$unit"
for count in 1 2 3 4; do
    mapfile -t planned < <(plan_units "$count")
    costs=()
    for i in "${!planned[@]}"; do
        read -ra files <<<"${planned[$i]}"
        includes "${files[@]}" >"$scratch/unit$i.cpp"
        costs+=("$(cost "$scratch/unit$i.cpp" -Og)")
    done
    printf '| %s | %s | %s | %s |\n' "$count" \
        "$(printf '%s\n' "${costs[@]}" | awk '{ s += $1 } END { printf "%.2f", s }')" \
        "$(printf '%s\n' "${costs[@]}" | sort -g | tail -n 1)" "${costs[*]}"
done

printf '\n| Source file, on its own, `-Og` | bytes | %s |\n|---|---:|---:|\n' "$unit"
for source in "${sources[@]}"; do
    printf '| `%s` | %s | %s |\n' "$source" "$(wc -c <"$engine/$source")" "$(cost "$engine/$source" -Og)"
done

printf '\n| Header, on its own | %s |\n|---|---:|\n' "$unit"
for header in "${std_headers[@]}" "${headers[@]}"; do
    includes "$header" >"$scratch/header.cpp"
    printf '| `%s` | %s |\n' "$header" "$(cost "$scratch/header.cpp" -Og)"
done
includes "${headers[@]}" >"$scratch/header.cpp"
printf '| all engine headers | %s |\n' "$(cost "$scratch/header.cpp" -Og)"
