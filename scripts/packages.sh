#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need.
set -euo pipefail
PACKAGES=(cmake make ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libicu-dev
          qt6-base-dev xdg-utils clang clang-format libclang-rt-14-dev
          libzip-dev libpugixml-dev libgsf-1-dev libxlsxwriter-dev
          ofx)  # libofx's ofxdump: a second reader of the documents the OFX writer writes
# Nothing to do (and no root or mirror needed) when every package is already installed.
installed=$(dpkg-query -W -f='${Status}\n' "${PACKAGES[@]}" 2>/dev/null | grep -c "install ok installed" || true)
[ "$installed" -eq ${#PACKAGES[@]} ] && exit 0
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 "${PACKAGES[@]}"
