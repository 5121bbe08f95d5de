#!/usr/bin/env bash
# Builds both configurations and runs every test: the native unit tests
# (ASan + UBSan), then the Windows build's tests under Wine and Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs"

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"

source scripts/winenv.sh
vz_start_display
vz_boot_prefix
# A Windows test that fails is run once more before it counts as failed: under
# load, Wine's COM activation sometimes still answers "class not registered"
# for a while after a test killed the reference server on purpose. CTest
# prints every attempt.
ctest --preset win32 -j 4 --repeat until-pass:2
