#!/usr/bin/env bash
# Installs what is missing, builds the window, and starts it (needs a desktop session).
# With the packages present and the build up to date this takes a couple of seconds and
# needs no root.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/packages.sh
# A build folder of its own, with Ninja: when nothing changed, Ninja finds that in a few
# milliseconds (Make walks every target's dependency files first, seconds on a busy machine).
# Configured once; later builds re-run CMake by themselves when a CMakeLists.txt changes.
build=build/run
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALINE_BENCH=OFF
cmake --build "$build" -j"$(nproc)" --target tessaline
exec "$build/app/tessaline"
