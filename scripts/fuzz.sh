#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on its seed corpus.
# Usage: scripts/fuzz.sh [seconds per target] [extra libFuzzer options, e.g. -runs=10000000]
# Per-target options (input length and the like) are in tests/fuzz/<target>.options, one per line.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-20}
shift || true
# A small quarantine: the default 256 MB one costs more time than it finds here.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:detect_leaks=1}
# Undefined behaviour stops a run, as in the sanitizer test build.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# Leaks inside the libraries that are not ours to mend (see the file).
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/fuzz/lsan.supp}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALINE_FUZZ=ON
cmake --build build/fuzz -j"$(nproc)"
shopt -s nullglob
for target in build/fuzz/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  seeds=()
  [ -d "tests/fuzz/seeds/$name" ] && seeds+=("tests/fuzz/seeds/$name")
  if [ -f "tests/fuzz/$name.seeds" ]; then
    # Seed folders are named relative to the project; a missing one is an error, not a
    # silent run without seeds.
    while IFS= read -r d; do
      [ -n "$d" ] || continue
      if [ ! -d "$d" ]; then
        echo "fuzz.sh: seed folder $d of $name is missing (listed in tests/fuzz/$name.seeds)" >&2
        exit 1
      fi
      seeds+=("$d")
    done < "tests/fuzz/$name.seeds"
  fi
  options=()
  [ -f "tests/fuzz/$name.options" ] && while IFS= read -r o; do
      [ -n "$o" ] && options+=("$o"); done < "tests/fuzz/$name.options"
  echo "== $name for ${SECONDS_PER_TARGET}s"
  "$target" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -timeout=10 "${options[@]}" "$@" \
      "$work" "${seeds[@]}" 2>&1 | tail -n 3
done
