#!/usr/bin/env bash
# The main job: builds the plug-in and starts it in the demo host under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)"

source scripts/winenv.sh
if [ -z "${DISPLAY:-}" ]; then vz_start_display; fi
vz_boot_prefix
wine build/win32/bin/demohost.exe "$@"
