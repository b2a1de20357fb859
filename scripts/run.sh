#!/usr/bin/env bash
# Installs what is missing, builds the window, and starts it (needs a desktop session).
# With the packages present and the build up to date this takes a couple of seconds and
# needs no root.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/packages.sh
# Configure once; later builds re-run CMake by themselves when a CMakeLists.txt changes.
[ -f build/release/CMakeCache.txt ] || cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j"$(nproc)" --target tessaline
exec build/release/app/tessaline
