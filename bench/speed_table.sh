#!/usr/bin/env bash
# Prints one table of convert_file's speed and peak memory per input format and size:
#   bench/speed_table.sh BUILD_DIR [SIZE...]        sizes in transactions, e.g. 100k 1M 5M
# Each cell is the median of RUNS runs (default 3) on one core (CORE, default 2), timed and
# measured by /usr/bin/time; one conversion runs at a time. The generated statements are
# kept in DATA (default /tmp/tessaline-bench) for the next run. FORMATS picks formats
# (default "sgml xml qif"). Needs gen_statement and convert_file built in BUILD_DIR.
set -euo pipefail

build=${1:?usage: speed_table.sh BUILD_DIR [SIZE...]}
shift
sizes=("$@")
((${#sizes[@]})) || sizes=(100k 1M 5M)
runs=${RUNS:-3}
core=${CORE:-2}
data=${DATA:-/tmp/tessaline-bench}
read -r -a formats <<<"${FORMATS:-sgml xml qif}"
tool="$build/bench/convert_file"
gen="$build/bench/gen_statement"
mkdir -p "$data"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Bytes one generated transaction takes, so a size in transactions becomes megabytes.
declare -A bytesPerTransaction=([sgml]=162.5 [xml]=207.6 [qif]=104.6)
declare -A genArgs=([sgml]="sgml bank" [xml]="xml bank" [qif]="qif")
declare -A label=([sgml]="SGML bank" [xml]="XML, one line" [qif]="QIF with splits")

count() {  # 100k -> 100000, 1M -> 1000000
    local n=${1%[kKmM]}
    case $1 in *[kK]) echo $((n * 1000)) ;; *[mM]) echo $((n * 1000000)) ;; *) echo "$1" ;; esac
}

printf '%-16s %8s %12s %9s %9s %10s %8s\n' format size transactions seconds "MB/s" "peak MB" "mem/in"
for format in "${formats[@]}"; do
    for size in "${sizes[@]}"; do
        input="$data/$format-$size.${format/sgml/ofx}"
        input=${input/%.xml/.ofx}
        if [[ ! -s $input ]]; then
            mb=$(awk -v n="$(count "$size")" -v b="${bytesPerTransaction[$format]}" 'BEGIN { printf "%.3f", n * b / 1e6 }')
            # shellcheck disable=SC2086
            "$gen" "$input" "$mb" ${genArgs[$format]}
        fi
        inputMB=$(awk -v s="$(stat -c %s "$input")" 'BEGIN { printf "%.1f", s / 1e6 }')
        : >"$out/samples"
        transactions=?
        for ((r = 0; r < runs; r++)); do
            /usr/bin/time -f '%e %M' -o "$out/time" taskset -c "$core" "$tool" "$input" 0 "$out/out.qif" >"$out/stdout" 2>"$out/stderr" ||
                { echo "convert_file failed on $input:" >&2; cat "$out/stderr" >&2; exit 1; }
            cat "$out/time" >>"$out/samples"
            transactions=$(awk '/^transactions:/ { print $2 }' "$out/stdout")
            rm -f "$out/out.qif"
        done
        # Median seconds and median peak resident memory (kB) of the runs.
        read -r seconds peakKB < <(sort -n -k1,1 "$out/samples" | awk '{ s[NR] = $1 } END { print s[int((NR + 1) / 2)] }' |
            paste - <(sort -n -k2,2 "$out/samples" | awk '{ m[NR] = $2 } END { print m[int((NR + 1) / 2)] }'))
        awk -v f="${label[$format]}" -v z="$size" -v t="$transactions" -v s="$seconds" -v kb="$peakKB" -v mb="$inputMB" 'BEGIN {
            peak = kb * 1024 / 1e6
            printf "%-16s %8s %12s %9.2f %9.1f %10.0f %7.1fx\n", f, z, t, s, (s > 0 ? mb / s : 0), peak, peak / mb }'
    done
done
