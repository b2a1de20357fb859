#!/usr/bin/env bash
# Converts every OFX/QFX/QBO/QIF file under a folder with convert_file and counts the
# outcomes: converted, refused with a message (exit 1), crashed (anything else).
#   bench/convert_corpus.sh BUILD_DIR [CORPUS_DIR] [TARGET_INDEX]
set -uo pipefail
build=${1:?usage: convert_corpus.sh BUILD_DIR [CORPUS_DIR] [TARGET_INDEX]}
corpus=${2:-"$(dirname "$0")/../../shared/corpus"}
target=${3:-1}
tool="$build/bench/convert_file"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-exitcode=86} UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

ok=0 refused=0 crashed=0
while IFS= read -r -d '' file; do
    "$tool" "$file" "$target" "$out/out.QIF" >"$out/stdout" 2>"$out/stderr"
    rc=$?
    case $rc in
        0) ok=$((ok + 1)) ;;
        1) refused=$((refused + 1)); echo "refused: $file: $(head -c 300 "$out/stderr")" ;;
        *) crashed=$((crashed + 1)); echo "CRASH ($rc): $file"; head -20 "$out/stderr" ;;
    esac
done < <(find "$corpus" -type f \( -iname '*.ofx' -o -iname '*.qfx' -o -iname '*.qbo' -o -iname '*.qif' \) -print0 | sort -z)

echo "converted: $ok, refused: $refused, crashed: $crashed"
[ "$crashed" -eq 0 ]
