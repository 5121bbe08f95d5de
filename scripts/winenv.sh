# Sourced: a fresh Wine prefix in a temporary folder and an Xvfb display of
# its own. Sets WINEPREFIX, DISPLAY and a cleanup trap. A caller that keeps a
# prefix of its own names it (an absolute path) in VZ_WINEPREFIX; the cleanup
# then only ends its processes.
VZ_TMP=$(mktemp -d /tmp/vuzedida.XXXXXX)
export WINEPREFIX="${VZ_WINEPREFIX:-$VZ_TMP/prefix}"
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No browser or .NET runtime is wanted in the prefix; without this wineboot
# asks to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="

vz_free_display() {
  local n
  for n in $(seq 90 199); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then echo "$n"; return; fi
  done
  echo "no free X display" >&2; return 1
}

vz_start_display() {
  local n
  n=$(vz_free_display)
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$VZ_TMP/xvfb.log" 2>&1 &
  VZ_XVFB_PID=$!
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
  export DISPLAY=":$n"
}

vz_cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "${VZ_XVFB_PID:-}" ]; then kill "$VZ_XVFB_PID" >/dev/null 2>&1 || true; fi
  rm -rf "$VZ_TMP"
}
trap vz_cleanup EXIT

# The display comes first: a wineserver started without DISPLAY keeps the
# prefix windowless. The prefix must finish booting before anything uses COM.
vz_boot_prefix() {
  wineboot -i >"$VZ_TMP/wineboot.log" 2>&1
  wineserver -w
}
