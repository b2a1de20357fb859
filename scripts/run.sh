#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window (needs a desktop session).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/packages.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTESSALINE_BENCH=OFF
cmake --build build/release -j"$(nproc)"
if [ -x build/release/app/tessaline ]; then
  exec build/release/app/tessaline
else
  echo "Built the engine; the window is not part of this build yet."
fi
