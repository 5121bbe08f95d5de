#!/usr/bin/env bash
# The main job: builds everything, registers the reference voucher server in
# a project-local Wine prefix (build/wineprefix, booted once and kept) and
# runs the plug-in in the demo host there. With DISPLAY set the demo host
# opens on that display for the user (arguments go to it); without, it runs
# a scripted session (post an accounting voucher, cancel it) under an Xvfb
# of its own and writes artifacts/demo.png. The server's journal is printed
# at the end. Exits with the demo host's code.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)"

bin="$PWD/build/win32/bin"
mkdir -p build artifacts
export VZ_WINEPREFIX="$PWD/build/wineprefix"
interactive=0
if [ -n "${DISPLAY:-}" ]; then interactive=1; fi
source scripts/winenv.sh
if [ "$interactive" = 0 ]; then vz_start_display; fi
# Booted once; a prefix whose boot did not finish is made anew.
if [ ! -f "$WINEPREFIX/.vz-booted" ]; then
  rm -rf "$WINEPREFIX"
  echo "run: booting the Wine prefix $WINEPREFIX (once)"
  vz_boot_prefix
  touch "$WINEPREFIX/.vz-booted"
fi

# Machine-wide: Wine's COM activation ignores per-user classes.
wine "$bin/vouchersrv.exe" /RegServer /Machine

rc=0
if [ "$interactive" = 1 ]; then
  wine "$bin/demohost.exe" "$@" || rc=$?
else
  rm -f artifacts/demo.png
  wine "$bin/demohost.exe" --script --screenshot "$PWD/artifacts/demo.png" "$@" || rc=$?
fi

echo "--- journal of the voucher server (vouchersrv /Journal) ---"
wine "$bin/vouchersrv.exe" /Journal
echo "---"
if [ -f artifacts/demo.png ]; then echo "screenshot: artifacts/demo.png"; fi
if [ "$rc" = 0 ]; then echo "run: the demo host finished without errors"; else echo "run: the demo host failed ($rc)"; fi
exit "$rc"
