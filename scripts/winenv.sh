# Sourced: a fresh Wine prefix in a temporary folder and an Xvfb display of
# its own, with a window manager. Sets WINEPREFIX, DISPLAY and a cleanup
# trap. A caller that keeps a prefix of its own names it (an absolute path)
# in VZ_WINEPREFIX; the cleanup then only ends its processes.
#   vz_start_display      the display (Xvfb and twm), exported as DISPLAY
#   vz_boot_prefix        boots the prefix and starts its session
#   vz_start_shards [N]   N copies of the booted prefix, each with a display
#                         and a session of its own, for the cases that make
#                         windows or drive the reference server (see the
#                         README's Tests)
VZ_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VZ_TMP=$(mktemp -d /tmp/vuzedida.XXXXXX)
export WINEPREFIX="${VZ_WINEPREFIX:-$VZ_TMP/prefix}"
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No browser or .NET runtime is wanted in the prefix; without this wineboot
# asks to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
VZ_PIDS=()
VZ_SHARD_PREFIXES=()

# Starts an Xvfb with twm on it, its logs in folder $1; sets VZ_NEW_DISPLAY.
# Xvfb picks a free display number itself and writes it to the descriptor
# once it listens (-displayfd): scanning /tmp/.X11-unix races with other runs
# and misses servers whose abstract socket lives in another file system.
# Under a bare Xvfb, Wine's X11 driver waits about 2 s for a window manager
# to confirm each top-level window it closes; twm confirms at once.
_vz_new_display() {
  local dir=$1 attempt
  for attempt in 1 2 3 4 5; do
    if _vz_try_display "$dir" "$attempt"; then return 0; fi
  done
  echo "no display of our own after $attempt attempts" >&2
  return 1
}

# One attempt. Xvfb takes a number whose file lock is free even when another
# server, of a run in another file system or one still ending, holds the
# abstract socket of that number: clients then reach that server, and twm
# cannot open the display. The Xvfb of a failed attempt stays up until the
# cleanup, so that the next attempt's Xvfb takes another number.
_vz_try_display() {
  local dir=$1 attempt=$2 numfile="$1/display.fd" xvfb wm n
  : >"$numfile"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numfile" >"$dir/xvfb.log" 2>&1 &
  xvfb=$!
  VZ_PIDS+=("$xvfb")
  for _ in $(seq 1 200); do
    if grep -q '[0-9]' "$numfile" 2>/dev/null; then break; fi
    if ! kill -0 "$xvfb" 2>/dev/null; then
      echo "Xvfb did not start (attempt $attempt):" >&2; tail -5 "$dir/xvfb.log" >&2; return 1
    fi
    sleep 0.1
  done
  n=$(tr -dc '0-9' <"$numfile")
  if [ -z "$n" ]; then echo "Xvfb gave no display number (attempt $attempt)" >&2; return 1; fi
  twm -display ":$n" -f "$VZ_ROOT/scripts/twmrc" >"$dir/twm.log" 2>&1 &
  wm=$!
  VZ_PIDS+=("$wm")
  # twm sets this property on the root once it manages the screen.
  for _ in $(seq 1 200); do
    if xprop -display ":$n" -root _MIT_PRIORITY_COLORS 2>/dev/null | grep -q '='; then
      VZ_NEW_DISPLAY=":$n"
      return 0
    fi
    if ! kill -0 "$wm" 2>/dev/null; then break; fi
    sleep 0.05
  done
  kill "$wm" >/dev/null 2>&1 || true
  echo "twm did not take display :$n (attempt $attempt; Xvfb $(kill -0 "$xvfb" 2>/dev/null && echo running || echo ended)):" >&2
  tail -n 3 "$dir/twm.log" "$dir/xvfb.log" >&2
  return 1
}

vz_start_display() {
  _vz_new_display "$VZ_TMP" || return 1
  export DISPLAY=$VZ_NEW_DISPLAY
}

vz_cleanup() {
  local p
  for p in "${VZ_SHARD_PREFIXES[@]}"; do WINEPREFIX=$p wineserver -k >/dev/null 2>&1 || true; done
  wineserver -k >/dev/null 2>&1 || true
  for p in "${VZ_PIDS[@]}"; do kill "$p" >/dev/null 2>&1 || true; done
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

# How many shards the Windows cases get: VZ_WINE_SHARDS, or one per core, at
# least six and at most eight. Their cases mostly wait on timers and on
# other processes, not on the processor (measured on two cores with two busy
# loops competing, the Windows cases alone: 178 s on four shards, 132 s on
# six, 161 s on eight).
vz_shard_count() {
  if [ -n "${VZ_WINE_SHARDS:-}" ]; then echo "$VZ_WINE_SHARDS"; return; fi
  local n
  n=$(nproc)
  if [ "$n" -lt 6 ]; then n=6; fi
  if [ "$n" -gt 8 ]; then n=8; fi
  echo "$n"
}

# Copies of the booted prefix (WINEPREFIX), one per shard, each with its own
# display and session, so that the cases that make windows or drive the
# reference server can run side by side: each has its own desktop, server
# and journal. Writes the CTest resource file naming them (VZ_RESOURCE_SPEC);
# cmake/wine-emulator.sh runs a case in the shard CTest gave it.
vz_start_shards() {
  local count=${1:-$(vz_shard_count)} i dir
  export VZ_SHARDS="$VZ_TMP/shards"
  export VZ_RESOURCE_SPEC="$VZ_SHARDS/resources.json"
  mkdir -p "$VZ_SHARDS"
  local ids=""
  for i in $(seq 0 $((count - 1))); do
    dir="$VZ_SHARDS/$i"
    mkdir -p "$dir"
    cp -a "$WINEPREFIX" "$dir/prefix"
    # Written by the original's running server; the copy's server writes its own.
    rm -f "$dir/prefix/wineserver"
    VZ_SHARD_PREFIXES+=("$dir/prefix")
    _vz_new_display "$dir" || return 1
    echo "$VZ_NEW_DISPLAY" >"$dir/display"
    ids+="${ids:+,}{\"id\":\"$i\",\"slots\":1}"
  done
  local sessions=()
  for i in $(seq 0 $((count - 1))); do
    dir="$VZ_SHARDS/$i"
    WINEPREFIX="$dir/prefix" DISPLAY=$(cat "$dir/display") "$VZ_ROOT/cmake/wine-emulator.sh" --start-session &
    sessions+=("$!")
  done
  wait "${sessions[@]}"
  printf '{"version":{"major":1,"minor":0},"local":[{"shard":[%s]}]}\n' "$ids" >"$VZ_RESOURCE_SPEC"
  VZ_SHARD_COUNT=$count
  # A case per shard, and room for the cases that need none beside them.
  export CTEST_PARALLEL_LEVEL=$((count + 4))
}
