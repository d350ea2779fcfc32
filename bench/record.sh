# Sourced by the benchmark scripts: how their results land in bench/README.md.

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
