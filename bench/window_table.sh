#!/usr/bin/env bash
# Prints one table of the window's timings (bench/window_timings) per statement:
#   bench/window_table.sh BUILD_DIR [STATEMENT...]
# default statements: sgml-100k, sgml-1M and qif-1M in DATA (default /tmp/tessaline-bench).
# Each cell is the median of RUNS runs (default 3) on one core (CORE, default 2); one
# window runs at a time. "cpu s" is the fairer figure on a machine shared with other work.
set -euo pipefail

build=${1:?usage: window_table.sh BUILD_DIR [STATEMENT...]}
shift
data=${DATA:-/tmp/tessaline-bench}
statements=("$@")
((${#statements[@]})) || statements=("$data/sgml-100k.ofx" "$data/sgml-1M.ofx" "$data/qif-1M.qif")
runs=${RUNS:-3}
core=${CORE:-2}
tool="$build/bench/window_timings"
out=$(mktemp)
trap 'rm -f "$out"' EXIT

printf '%-16s %-6s %9s %9s %9s %9s %9s %9s\n' statement step "wall s" "cpu s" "ui s" "rss MB" faults "peak MB"
for statement in "${statements[@]}"; do
    : >"$out"
    for ((r = 0; r < runs; r++)); do
        taskset -c "$core" "$tool" "$statement" 2>/dev/null >>"$out" ||
            { echo "window_timings failed on $statement" >&2; exit 1; }
    done
    # Median per step and column; the peak comes from the closing line of each run.
    awk -v name="$(basename "$statement")" '
        function median(list,   n, v, i, j, t) {
            n = split(list, v, " ")
            for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
            return v[int((n + 1) / 2)]
        }
        $1 ~ /^(load|flip|save|source|clear)$/ {
            if (!($1 in seen)) { seen[$1] = 1; order[++steps] = $1 }
            for (c = 2; c <= 6; c++) cell[$1, c] = cell[$1, c] " " $c
        }
        /peak rss/ { peaks = peaks " " $(NF - 1) }
        END {
            for (s = 1; s <= steps; s++) {
                step = order[s]
                printf "%-16s %-6s %9s %9s %9s %9s %9s %9s\n", name, step, median(cell[step, 2]), median(cell[step, 3]),
                       median(cell[step, 4]), median(cell[step, 5]), median(cell[step, 6]), s == 1 ? median(peaks) : ""
            }
        }' "$out"
done
