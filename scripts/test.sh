#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a release build, a build with
# AddressSanitizer + UndefinedBehaviorSanitizer, and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/packages.sh
JOBS=$(nproc)

# The code keeps the house style of .clang-format; a file that drifts fails here, before the build.
find app engine platform bench tests -path tests/data -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run -Werror

# Configure once per build folder; later builds re-run CMake themselves when needed.
[ -f build/release/CMakeCache.txt ] || cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j"$JOBS"
ctest --test-dir build/release --output-on-failure -j"$JOBS"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
[ -f build/asan/CMakeCache.txt ] ||
  cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTESSALINE_SANITIZE=ON -DTESSALINE_BENCH=OFF
cmake --build build/asan -j"$JOBS"
ctest --test-dir build/asan --output-on-failure -j"$JOBS"

# A fixed seed: what this short run finds, a longer run with the same seed finds first, so a
# failure here can be reproduced; long runs with fresh seeds are run by hand (scripts/fuzz.sh).
bash scripts/fuzz.sh 20 -seed=1
echo "All tests passed."
