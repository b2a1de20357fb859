#!/usr/bin/env bash
# Converts the corpus and generated statements for several targets and date patterns with
# convert_file, to show that a change leaves every output byte as it was.
#   bench/compare_outputs.sh record  BUILD_DIR OUTDIR   keeps the outputs in OUTDIR
#   bench/compare_outputs.sh compare BUILD_DIR OUTDIR   converts again and lists every file
#                                                       that differs from OUTDIR (exit 1)
# Each conversion keeps the QIF it wrote, its exit code, the transaction count it printed
# and its error text (paths replaced by names), so a refusal that changes shows up too.
# The generated statements are made once, at record time, and kept in OUTDIR/inputs, so a
# later change to the generators cannot move the comparison.
# CORPUS=DIR picks another corpus (default: ../shared/corpus beside the work tree);
# JOBS=N runs N conversions at a time (default 3).
set -uo pipefail

# Target index and date pattern of each run: several programs, a French target, and
# date patterns other than the default.
runs=("0|MM/DD'YYYY" "4|YYYY-MM-DD" "11|DD/MM/YYYY" "12|DD/MMM/YYYY")

# convert TOOL DEST NAME FILE...: every run of each input, into DEST/tTARGET/NAME.*
# Few processes per conversion: starting them is most of the time on a busy machine.
convert() {
    local tool=$1 dest=$2 name file run target pattern dir rc first
    local scratch="$dest/.stdout.$BASHPID"
    shift 2
    while (($# >= 2)); do
        name=$1 file=$2
        shift 2
        for run in "${runs[@]}"; do
            target=${run%%|*} pattern=${run#*|}
            dir="$dest/t$target"
            [[ -d ${dir}/${name%/*} ]] || mkdir -p "$dir/${name%/*}"
            "$tool" "$file" "$target" "$dir/$name.qif" "$pattern" >"$scratch" 2>"$dir/$name.stderr"
            rc=$?
            echo "$rc" >"$dir/$name.rc"
            # Keep what does not move between runs: the count, not the timings; names, not paths.
            first=
            read -r first <"$scratch"
            if [[ $first == transactions:* ]]; then echo "$first" >"$dir/$name.count"; else : >"$dir/$name.count"; fi
            if [[ -s $dir/$name.stderr ]]; then
                sed -i -e "s|$file|$name|g" -e "s|$dir/$name.qif|OUTPUT|g" "$dir/$name.stderr"
            fi
        done
    done
    rm -f "$scratch"
}
if [[ ${1:-} == --one ]]; then  # one input, run by xargs below
    shift
    convert "$@"
    exit 0
fi

mode=${1:-}
build=${2:-}
outdir=${3:-}
if [[ ( $mode != record && $mode != compare ) || -z $build || -z $outdir ]]; then
    echo "usage: compare_outputs.sh record|compare BUILD_DIR OUTDIR" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
corpus=${CORPUS:-"$here/../../shared/corpus"}
corpus=$(cd "$corpus" && pwd) || { echo "compare_outputs: no corpus at $corpus" >&2; exit 2; }
tool="$build/bench/convert_file"
gen="$build/bench/gen_statement"
[[ -x $tool ]] || { echo "compare_outputs: no $tool (build the convert_file target)" >&2; exit 2; }

# Generated statements: name, then gen_statement's arguments after OUTPUT.
generated=("sgml-bank.ofx|1 sgml bank" "sgml-invest.ofx|1 sgml invest" "xml-bank.ofx|1 xml bank"
           "xml-invest.ofx|1 xml invest" "splits.qif|1 qif")

inputs="$outdir/inputs"
if [[ $mode == record ]]; then
    [[ -x $gen ]] || { echo "compare_outputs: no $gen (build the gen_statement target)" >&2; exit 2; }
    rm -rf "$outdir/out" "$inputs"
    mkdir -p "$inputs"
    for g in "${generated[@]}"; do
        # shellcheck disable=SC2086
        "$gen" "$inputs/${g%%|*}" ${g#*|} || { echo "compare_outputs: cannot generate ${g%%|*}" >&2; exit 2; }
    done
    # Edge inputs: nothing, a statement cut short, and one in the ANSI code page.
    : >"$inputs/empty.ofx"
    head -c 5000 "$inputs/sgml-bank.ofx" >"$inputs/cut-short.ofx"
    sed -e 's/<NAME>\([A-Z]\)/<NAME>\1\xe9\xfc/' "$inputs/sgml-bank.ofx" | head -c 100000 >"$inputs/ansi.ofx"
    echo "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>" >>"$inputs/ansi.ofx"
    dest="$outdir/out"
else
    [[ -d $outdir/out && -d $inputs ]] || { echo "compare_outputs: nothing recorded in $outdir" >&2; exit 2; }
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    dest="$work/out"
fi
mkdir -p "$dest"

{
    for g in "${generated[@]%%|*}" empty.ofx cut-short.ofx ansi.ofx; do
        printf '%s\0%s\0' "generated/$g" "$inputs/$g"
    done
    while IFS= read -r -d '' file; do
        printf '%s\0%s\0' "corpus/${file#"$corpus"/}" "$file"
    done < <(find "$corpus" -type f \( -iname '*.ofx' -o -iname '*.qfx' -o -iname '*.qbo' -o -iname '*.qif' \) -print0 | sort -z)
} | xargs -0 -n 40 -P "${JOBS:-3}" bash "$here/compare_outputs.sh" --one "$tool" "$dest"

count=$(find "$dest" -name '*.rc' | wc -l)
if [[ $mode == record ]]; then
    echo "recorded $count conversions into $dest"
    exit 0
fi
differ=$(diff -rq "$outdir/out" "$dest" | sed -e "s|$dest|NEW|g" -e "s|$outdir/out|RECORDED|g")
if [[ -n $differ ]]; then
    echo "$differ"
    echo "compare_outputs: $(echo "$differ" | wc -l) of $count conversions' files differ"
    exit 1
fi
echo "compare_outputs: all $count conversions identical"
