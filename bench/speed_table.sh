#!/usr/bin/env bash
# Prints one table of convert_file's speed and peak memory per input format and size:
#   bench/speed_table.sh BUILD_DIR [SIZE...]        sizes in records, e.g. 100k 1M 5M
# Each cell is the median of RUNS runs (default 3) on one core (CORE, default 2), timed and
# measured by /usr/bin/time; one conversion runs at a time. "cpu s" (user + system) and
# its MB/s are the fairer figures on a machine shared with other work; "B/rec" is the peak
# memory per record (transaction, or split part for qif-parts). The generated statements are
# kept in DATA (default /tmp/tessaline-bench) for the next run. FORMATS picks formats
# (default "sgml xml qif"). A second table follows with the files of minimal records at their
# own sizes, MINIMAL (default "ofx-empty:5M qif-parts:1M": an OFX of empty "<X>" tags, each a
# transaction, and a QIF record of bare "S" lines, each a split part); MINIMAL= skips it.
# Needs gen_statement and convert_file built in BUILD_DIR.
set -euo pipefail

build=${1:?usage: speed_table.sh BUILD_DIR [SIZE...]}
shift
sizes=("$@")
((${#sizes[@]})) || sizes=(100k 1M 5M)
runs=${RUNS:-3}
core=${CORE:-2}
data=${DATA:-/tmp/tessaline-bench}
read -r -a formats <<<"${FORMATS:-sgml xml qif}"
read -r -a minimal <<<"${MINIMAL-ofx-empty:5M qif-parts:1M}"
tool="$build/bench/convert_file"
gen="$build/bench/gen_statement"
mkdir -p "$data"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Bytes one generated record takes, so a size in records becomes megabytes.
declare -A bytesPerRecord=([sgml]=162.5 [xml]=207.6 [qif]=104.6 [ofx-empty]=4 [qif-parts]=2)
declare -A genArgs=([sgml]="sgml bank" [xml]="xml bank" [qif]="qif" [ofx-empty]="ofx-empty" [qif-parts]="qif-parts")
declare -A extension=([sgml]=ofx [xml]=ofx [qif]=qif [ofx-empty]=ofx [qif-parts]=qif)
declare -A label=([sgml]="SGML bank" [xml]="XML, one line" [qif]="QIF with splits" [ofx-empty]="OFX empty tags"
    [qif-parts]="QIF bare parts")

count() {  # 100k -> 100000, 1M -> 1000000
    local n=${1%[kKmM]}
    case $1 in *[kK]) echo $((n * 1000)) ;; *[mM]) echo $((n * 1000000)) ;; *) echo "$1" ;; esac
}

header() {
    printf '%-16s %6s %12s %9s %8s %9s %9s %9s %8s %7s\n' format size transactions seconds "cpu s" "MB/s" \
        "cpu MB/s" "peak MB" "mem/in" "B/rec"
}

# row FORMAT SIZE: one line of the table.
row() {
    local format=$1 size=$2 input mb inputMB transactions seconds peakKB cpu
    input="$data/$format-$size.${extension[$format]}"
    if [[ ! -s $input ]]; then
        mb=$(awk -v n="$(count "$size")" -v b="${bytesPerRecord[$format]}" 'BEGIN { printf "%.3f", n * b / 1e6 }')
        # shellcheck disable=SC2086
        "$gen" "$input" "$mb" ${genArgs[$format]}
    fi
    inputMB=$(awk -v s="$(stat -c %s "$input")" 'BEGIN { printf "%.1f", s / 1e6 }')
    : >"$out/samples"
    transactions=?
    for ((r = 0; r < runs; r++)); do
        /usr/bin/time -f '%e %M %U %S' -o "$out/time" taskset -c "$core" "$tool" "$input" 0 "$out/out.qif" >"$out/stdout" 2>"$out/stderr" ||
            { echo "convert_file failed on $input:" >&2; cat "$out/stderr" >&2; exit 1; }
        cat "$out/time" >>"$out/samples"
        transactions=$(awk '/^transactions:/ { print $2 }' "$out/stdout")
        rm -f "$out/out.qif"
    done
    # Medians of the runs: seconds, peak resident memory (kB), user + system seconds.
    median() { awk "{ print $1 }" "$out/samples" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    seconds=$(median '$1') peakKB=$(median '$2') cpu=$(median '$3 + $4')
    awk -v f="${label[$format]}" -v z="$size" -v t="$transactions" -v s="$seconds" -v c="$cpu" -v kb="$peakKB" \
        -v mb="$inputMB" -v n="$(count "$size")" 'BEGIN {
        peak = kb * 1024 / 1e6
        printf "%-16s %6s %12s %9.2f %8.2f %9.1f %9.1f %9.0f %7.1fx %7.0f\n", f, z, t, s, c, (s > 0 ? mb / s : 0),
               (c > 0 ? mb / c : 0), peak, peak / mb, peak * 1e6 / n }'
}

header
for format in "${formats[@]}"; do
    for size in "${sizes[@]}"; do row "$format" "$size"; done
done
if ((${#minimal[@]})); then
    echo
    header
    for item in "${minimal[@]}"; do row "${item%%:*}" "${item#*:}"; done
fi
