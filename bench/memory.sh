#!/usr/bin/env bash
# Usage: bench/memory.sh [--record] [--quick]
#
# Peak memory of quorvec-expand (GNU time's maximum resident set size) on generated files,
# against the size of the text it prints: one struct of many fields under each macro, many
# derived structs, and many groups of all four macros. The budget is 5 times the printed
# text plus a fixed 32 MB. --quick runs the smaller sizes only; --record writes the table
# into bench/README.md. Files go to target/bench-memory/.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
scratch="$repo/target/bench-memory"
readme="$repo/bench/README.md"
# shellcheck source=bench/lib.sh
source "$repo/bench/lib.sh"
expand="$repo/build/default/quorvec-expand"
record=0
quick=0

usage() { sed -n '2,9s/^# \{0,1\}//p' "$0"; }

while (($#)); do
    case "$1" in
        --record) record=1 ;;
        --quick) quick=1 ;;
        -h | --help) usage; exit 0 ;;
        *) usage >&2; die "unknown argument: $1" ;;
    esac
    shift
done
[[ -x /usr/bin/time ]] || die "needs GNU time at /usr/bin/time"
if [[ ! -x "$expand" ]]; then
    cmake --preset default -S "$repo" >/dev/null
    cmake --build "$repo/build/default" --target quorvec-expand -j8 >/dev/null
fi
mkdir -p "$scratch"

# --- inputs --------------------------------------------------------------------------

# One struct of $2 fields under the attribute lines $1; $3 names the field types to cycle through, separated by @.
wide_struct() {
    local attrs="$1" n="$2" types="$3"
    awk -v attrs="$attrs" -v n="$n" -v types="$types" 'BEGIN {
        k = split(types, t, "@")
        varule = attrs ~ /make_varule/
        printf "%s\npub struct Wide%s {\n", attrs, varule ? "<\047a>" : ""
        for (i = 0; i < n; i++) printf "    pub f%d: %s,\n", i, t[i % k + 1]
        if (varule) printf "    pub name: Cow<\047a, str>,\n    pub note: &\047a str,\n"
        else if (attrs ~ /VarULE/) printf "    pub rest: str,\n"
        printf "}\n"
    }'
}

# $1 structs of three to five fields, each under derive(ULE).
many_structs() {
    awk -v n="$1" 'BEGIN {
        split("u8@bool@<u32 as quorvec::ule::AsULE>::ULE@[u8; 4]", t, "@")
        for (i = 0; i < n; i++) {
            printf "#[derive(Copy, Clone, quorvec::ule::ULE)]\n#[repr(C, packed)]\npub struct S%d {\n", i
            for (j = 0; j < 3 + i % 3; j++) printf "    pub f%d: %s,\n", j, t[(i + j) % 4 + 1]
            printf "}\n\n"
        }
    }'
}

# $1 groups of the four macros, as bench/rustc/expand.sh writes them.
many_groups() {
    awk -v n="$1" 'BEGIN {
        printf "use quorvec::QuorVec;\nuse std::borrow::Cow;\n\n"
        for (i = 0; i < n; i++) {
            printf "#[derive(Copy, Clone, quorvec::ule::ULE)]\n#[repr(C, packed)]\npub struct Rec%d {\n", i
            printf "    pub id: <u32 as quorvec::ule::AsULE>::ULE,\n    pub kind: u8,\n    pub flags: [u8; 4],\n    pub on: bool,\n}\n\n"
            printf "#[derive(quorvec::ule::VarULE)]\n#[repr(C, packed)]\npub struct Label%d {\n", i
            printf "    pub id: <u16 as quorvec::ule::AsULE>::ULE,\n    pub kind: u8,\n    pub text: str,\n}\n\n"
            printf "#[quorvec::make_ule(Date%dULE)]\n#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]\n", i
            printf "pub struct Date%d {\n    pub year: u16,\n    pub month: u8,\n    pub day: u8,\n}\n\n", i
            printf "#[quorvec::make_ule(Level%dULE)]\n#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]\n#[repr(u8)]\n", i
            printf "pub enum Level%d {\n    Low = 0,\n    Mid = 1,\n    High = 2,\n}\n\n", i
            printf "#[quorvec::make_varule(Entry%dULE)]\n#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]\n", i
            printf "pub struct Entry%d<'\''a> {\n    pub key: u16,\n    pub word: Cow<'\''a, str>,\n", i
            printf "    pub counts: QuorVec<'\''a, u32>,\n    pub note: &'\''a str,\n}\n\n"
        }
    }'
}

readonly ULE_TYPES='u8@bool@<u32 as quorvec::ule::AsULE>::ULE@[u8; 4]'
readonly ULE_ATTRS=$'#[derive(Copy, Clone, quorvec::ule::ULE)]\n#[repr(C, packed)]'
readonly VARULE_ATTRS=$'#[derive(quorvec::ule::VarULE)]\n#[repr(C, packed)]'
readonly MAKE_ULE_ATTRS=$'#[quorvec::make_ule(WideULE)]\n#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]'
readonly MAKE_VARULE_ATTRS=$'use std::borrow::Cow;\n#[quorvec::make_varule(WideULE)]\n#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]'

# name|description|command that writes the input
cases=(
    "ule-20k|one \`derive(ULE)\` struct of 20,000 fields|wide_struct \"\$ULE_ATTRS\" 20000 \"\$ULE_TYPES\""
    "varule-20k|one \`derive(VarULE)\` struct of 20,000 fields|wide_struct \"\$VARULE_ATTRS\" 20000 \"u8@<u32 as quorvec::ule::AsULE>::ULE\""
    "make-ule-20k|one \`#[make_ule]\` struct of 20,000 fields|wide_struct \"\$MAKE_ULE_ATTRS\" 20000 'u8@u16@u32@bool'"
    "make-varule-20k|one \`#[make_varule]\` struct of 20,000 sized and two unsized fields|wide_struct \"\$MAKE_VARULE_ATTRS\" 20000 'u8@u16@u32@bool'"
    "structs-50k|50,000 \`derive(ULE)\` structs|many_structs 50000"
    "groups-10k|10,000 groups of the four macros|many_groups 10000"
)
if ((!quick)); then
    cases+=(
        "ule-100k|one \`derive(ULE)\` struct of 100,000 fields|wide_struct \"\$ULE_ATTRS\" 100000 \"\$ULE_TYPES\""
        "varule-100k|one \`derive(VarULE)\` struct of 100,000 fields|wide_struct \"\$VARULE_ATTRS\" 100000 \"u8@<u32 as quorvec::ule::AsULE>::ULE\""
        "make-ule-100k|one \`#[make_ule]\` struct of 100,000 fields|wide_struct \"\$MAKE_ULE_ATTRS\" 100000 'u8@u16@u32@bool'"
        "make-varule-100k|one \`#[make_varule]\` struct of 100,000 sized and two unsized fields|wide_struct \"\$MAKE_VARULE_ATTRS\" 100000 'u8@u16@u32@bool'"
        "structs-200k|200,000 \`derive(ULE)\` structs|many_structs 200000"
    )
fi

# --- measuring ---------------------------------------------------------------------

rows=()
for c in "${cases[@]}"; do
    IFS='|' read -r name description command <<<"$c"
    input="$scratch/$name.rs"
    eval "$command" >"$input"
    /usr/bin/time -v -o "$scratch/$name.time" "$expand" "$input" >"$scratch/$name.out" ||
        die "quorvec-expand failed on $input"
    kb="$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$scratch/$name.time")"
    in_bytes="$(stat -c %s "$input")"
    out_bytes="$(stat -c %s "$scratch/$name.out")"
    rows+=("$(awk -v d="$description" -v kb="$kb" -v i="$in_bytes" -v o="$out_bytes" 'BEGIN {
        peak = kb * 1024; budget = 5 * o + 32 * 1024 * 1024
        printf "| %s | %.1f | %.1f | %.0f | %.1f× | %.0f | %s |", d, i / 1e6, o / 1e6, peak / 1e6, peak / o,
            budget / 1e6, peak <= budget ? "yes" : "**no**"
    }')")
    printf '%s\n' "${rows[-1]}" >&2
done

# The backticks are Markdown.
# shellcheck disable=SC2016
table() {
    printf 'Measured %s on %s (%s CPUs), `quorvec-expand` of the default preset.\n\n' \
        "$(date -u +%Y-%m-%d)" "$(uname -m)" "$(nproc)"
    printf '| Input | input (MB) | printed (MB) | peak RSS (MB) | peak / printed | budget (MB) | within |\n'
    printf '|---|---:|---:|---:|---:|---:|:---:|\n'
    printf '%s\n' "${rows[@]}"
}

printf '\n'
table
if ((record)); then
    table >"$scratch/table.md"
    record_block memory.sh "$scratch/table.md" "$readme"
    printf 'recorded in %s\n' "$readme" >&2
fi
