#!/usr/bin/env bash
# The cross build's emulator: runs a Windows program under Wine, in the prefix
# the caller chose (WINEPREFIX, see scripts/winenv.sh), or in the shard CTest
# gave the case.
#   wine-emulator.sh --start-session   start the prefix's server and services
#   wine-emulator.sh program args...   run the program
# A case that takes a shard (RESOURCE_GROUPS shard:1, see VzTesting.cmake)
# runs in that shard's prefix and on its display (vz_start_shards); CTest
# hands out shards only with the resource file (the win32 test preset reads
# VZ_RESOURCE_SPEC), and without one such a case does not run.
# With VZ_FRESH_WINE_SESSION set, every process of the prefix is ended and its
# services started anew before the program runs: once a COM server was killed,
# Wine 8 refuses its class to every new client until the prefix's processes
# have all ended. The caller makes sure nothing else runs meanwhile.
# With VZ_SESSION_DPI set (a case that takes a shard), the program runs in a
# session started with the prefix's DPI at that value, and the shard's session
# is started anew at its own DPI afterwards: Wine 10 gives the screen the DPI
# its session started with, and a process started after a change of the
# setting is told the new DPI while its screen keeps the old one.
set -euo pipefail

# The server stays up for the whole run (-p); it and its services are started
# here with their output away from any test: a service that a test's process
# starts inherits that test's output pipe, and CTest waits for the pipe to
# close, not for the process.
start_session() {
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1
}

# The keys of the prefix's DPI setting: the user's, and the one Wine's fonts
# read.
dpi_keys=('HKCU\Control Panel\Desktop' 'HKCU\Software\Wine\Fonts')

# The setting under each key, in the running session: a number, or "-" for
# none.
dpi_settings() {
  local key value
  for key in "${dpi_keys[@]}"; do
    value=$(wine reg query "$key" /v LogPixels </dev/null 2>/dev/null | tr -d '\r' |
      awk '$1 == "LogPixels" { print $3 }') || true
    if [ -n "$value" ]; then echo $((value)); else echo -; fi
  done
}

# Sets the DPI under each key (a number, or "-" for none), then starts the
# session anew: a session takes the setting when it starts.
restart_at_dpi() {
  local dpi=("$@") i
  for i in "${!dpi_keys[@]}"; do
    if [ "${dpi[i]}" = - ]; then
      wine reg delete "${dpi_keys[i]}" /v LogPixels /f </dev/null >/dev/null 2>&1 || true
    else
      wine reg add "${dpi_keys[i]}" /v LogPixels /t REG_DWORD /d "${dpi[i]}" /f </dev/null >/dev/null 2>&1
    fi
  done
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w
  start_session
}

if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-emulator.sh: WINEPREFIX is not set; run the tests through scripts/winenv.sh" >&2
  exit 2
fi
if [ "${1:-}" = --start-session ]; then
  start_session
  exit 0
fi

# CTest names the shard as "id:N,slots:1".
shard=${CTEST_RESOURCE_GROUP_0_SHARD:-}
if [ -n "$shard" ]; then
  shard=${shard#id:}
  shard=${shard%%,*}
  if [ ! -f "${VZ_SHARDS:-}/$shard/display" ]; then
    echo "wine-emulator.sh: shard $shard is not started; run the tests through scripts/winenv.sh (vz_start_shards)" >&2
    exit 2
  fi
  export WINEPREFIX="$VZ_SHARDS/$shard/prefix"
  DISPLAY=$(cat "$VZ_SHARDS/$shard/display")
  export DISPLAY
elif [ -n "${VZ_WANTS_SHARD:-}" ]; then
  echo "wine-emulator.sh: this case needs a Wine shard of its own: start them (scripts/winenv.sh:" \
       "vz_start_display; vz_boot_prefix; vz_start_shards) and run ctest --preset win32" >&2
  exit 2
fi

if [ -n "${VZ_FRESH_WINE_SESSION:-}" ]; then
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w
  start_session
fi
if [ -n "${VZ_SESSION_DPI:-}" ] && [ -n "$shard" ]; then
  mapfile -t own < <(dpi_settings)
  restart_at_dpi "$VZ_SESSION_DPI" "$VZ_SESSION_DPI"
  status=0
  wine "$@" || status=$?
  restart_at_dpi "${own[@]}"
  exit "$status"
fi
exec wine "$@"
