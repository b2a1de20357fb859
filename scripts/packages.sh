#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need.
set -euo pipefail
PACKAGES=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libicu-dev
          qt6-base-dev xdg-utils clang libclang-rt-14-dev
          libzip-dev libpugixml-dev libfreexl-dev libxlsxwriter-dev)
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 "${PACKAGES[@]}"
