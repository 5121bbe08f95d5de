#!/usr/bin/env bash
# Builds and runs every benchmark; each prints its own figures, ratios
# measured side by side in one run. Native ones run optimised on Linux, the
# Windows ones under Wine and Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

cmake --preset native-release >/dev/null
cmake --build --preset native-release -j "$jobs" --target parameter_parser_bench diagnostics_bench accept_bench doubts_bench vouchersrv_bench
for b in parameter_parser_bench diagnostics_bench accept_bench doubts_bench vouchersrv_bench; do
  echo "== $b (native)"
  "build/native-release/bin/$b"
done

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs" --target all benchmarks
source scripts/winenv.sh
vz_start_display
vz_boot_prefix
for b in diagnostics_bench remote_com_bench peers_bench heap_bench vouchersrv_bench; do
  echo "== $b (Wine)"
  (cd build/win32/bin && wine "$b.exe")
done
