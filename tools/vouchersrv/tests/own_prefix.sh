#!/usr/bin/env bash
# Runs one Windows test program in a Wine prefix and display of its own
# (scripts/winenv.sh), so that what it does to the reference server (its
# journal held, cut or damaged, its process killed) reaches no other test.
set -uo pipefail
unset VZ_WINEPREFIX
source "$(dirname "$0")/../../../scripts/winenv.sh"
vz_start_display || exit 1
vz_boot_prefix
# A crash prints its backtrace and ends the program instead of waiting on a
# dialog nobody sees.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wine "$@"
