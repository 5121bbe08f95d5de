# Sourced: a fresh Wine prefix in a temporary folder and an Xvfb display of
# its own. Sets WINEPREFIX, DISPLAY and a cleanup trap. A caller that keeps a
# prefix of its own names it (an absolute path) in VZ_WINEPREFIX; the cleanup
# then only ends its processes.
VZ_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VZ_TMP=$(mktemp -d /tmp/vuzedida.XXXXXX)
export WINEPREFIX="${VZ_WINEPREFIX:-$VZ_TMP/prefix}"
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No browser or .NET runtime is wanted in the prefix; without this wineboot
# asks to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Xvfb picks a free display number itself and writes it to the descriptor
# once it listens (-displayfd): scanning /tmp/.X11-unix races with other runs
# and misses servers whose abstract socket lives in another file system.
vz_start_display() {
  local numfile="$VZ_TMP/display"
  : >"$numfile"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numfile" >"$VZ_TMP/xvfb.log" 2>&1 &
  VZ_XVFB_PID=$!
  for _ in $(seq 1 200); do
    if grep -q '[0-9]' "$numfile" 2>/dev/null; then break; fi
    if ! kill -0 "$VZ_XVFB_PID" 2>/dev/null; then
      echo "Xvfb did not start:" >&2; cat "$VZ_TMP/xvfb.log" >&2; return 1
    fi
    sleep 0.1
  done
  local n
  n=$(tr -dc '0-9' <"$numfile")
  if [ -z "$n" ]; then echo "Xvfb gave no display number" >&2; return 1; fi
  export DISPLAY=":$n"
}

vz_cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "${VZ_XVFB_PID:-}" ]; then kill "$VZ_XVFB_PID" >/dev/null 2>&1 || true; fi
  rm -rf "$VZ_TMP"
}
trap vz_cleanup EXIT

# The display comes first: a wineserver started without DISPLAY keeps the
# prefix windowless. The prefix must finish booting before anything uses COM;
# then its server and services start once for the whole run.
vz_boot_prefix() {
  wineboot -i >"$VZ_TMP/wineboot.log" 2>&1
  wineserver -w
  "$VZ_ROOT/cmake/wine-emulator.sh" --start-session
}
