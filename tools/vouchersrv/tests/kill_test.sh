#!/usr/bin/env bash
# The reference server killed 17 times during bursts of posts from client
# processes, in a Wine prefix of its own. Afterwards every post a client was
# told of is in the journal under the number it was told, no number is
# issued twice and the journal reads back whole.
#   kill_test.sh <folder of vouchersrv.exe and vsclient.exe>
#
# Clients and kills start from this shell, not from a Windows test program:
# under Wine 8 rpcss keeps a killed server's class object, and clients then
# fail with RPC_S_SERVER_UNAVAILABLE (0x800706BA) instead of starting a new
# server. Measured: a client started from outside Wine about 3 s after the
# kill starts a new one; a client started by a Windows process (cmd, a test
# program) keeps failing.
set -uo pipefail
bin=$(cd "$1" && pwd)
unset VZ_WINEPREFIX
source "$(dirname "$0")/../../../scripts/winenv.sh"
vz_start_display || exit 1
vz_boot_prefix
# The session vz_boot_prefix keeps up would keep every killed server's class
# refused; here the prefix's server must end with its last process (3 s on),
# as it does without a session.
wineserver -k >/dev/null 2>&1 || true
wineserver -w

kills=17 burst=400
wine "$bin/vouchersrv.exe" /RegServer /Machine || exit 1
wine reg add 'HKCU\Software\VoucherSrv' /v Prueba /t REG_SZ /d 'espera=100' /f >/dev/null
local_app=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')")
mkdir -p "$local_app/VoucherSrv"
out_win='C:\rafaga.txt'
out="$WINEPREFIX/drive_c/rafaga.txt"
acknowledged="$VZ_TMP/acknowledged.txt"
: >"$acknowledged"
tag="K$(date +%s)"

server_pid() { wine reg query 'HKCU\Software\VoucherSrv' /v Pid 2>/dev/null | grep -o '0x[0-9a-fA-F]*'; }

next=0 done_kills=0 bursts=0 refused=0
RANDOM=2024
while [ "$done_kills" -lt "$kills" ]; do
  bursts=$((bursts + 1))
  if [ "$bursts" -gt $((4 * kills)) ]; then echo "FAIL: $refused activations refused after kills"; exit 1; fi
  rm -f "$out"
  wine "$bin/vsclient.exe" "$out_win" "$tag:$next:$((next + burst))" >/dev/null 2>&1 &
  client=$!
  # Killed once it serves, at a random point of the burst.
  for _ in $(seq 1 300); do [ -s "$out" ] && break; sleep 0.02; done
  sleep "0.$((RANDOM % 10))"
  pid=$(server_pid)
  if [ -n "$pid" ] && wine taskkill /F /PID $((pid)) >/dev/null 2>&1; then done_kills=$((done_kills + 1)); fi
  wait "$client"
  tr -d '\r' <"$out" | awk '$1 == "OK" || $1 == "REP" { print $2, $3 }' >>"$acknowledged"
  lost=$(tr -d '\r' <"$out" | awk '$1 == "LOST" { print $2 }')
  bad=$(tr -d '\r' <"$out" | awk '$1 == "NO"')
  if [ -n "$bad" ]; then echo "FAIL: refused: $bad"; exit 1; fi
  if [ "$lost" = "-" ]; then
    refused=$((refused + 1))
  elif [ -n "$lost" ]; then
    next=${lost#"$tag"-}  # the post in flight is sent again
  else
    next=$((next + burst))
  fi
  sleep 3
done

# A new server reads the journal back: every post comes back as a repeat of
# the voucher it was acknowledged as.
for _ in 1 2 3; do
  rm -f "$out"
  wine "$bin/vsclient.exe" "$out_win" "$tag:0:$next" >/dev/null 2>&1
  tr -d '\r' <"$out" | grep -q '^LOST -' || break
  sleep 3
done
tr -d '\r' <"$out" >"$VZ_TMP/final.txt"
status=0
if awk '$1 != "REP" { print "FAIL: " $0 " (the journal lost this post)"; bad = 1 } END { exit bad }' "$VZ_TMP/final.txt"; then :; else status=1; fi
finals=$(grep -c '^REP' "$VZ_TMP/final.txt")
[ "$finals" -eq "$next" ] || { echo "FAIL: $finals of $next posts found again"; status=1; }
# Each acknowledgement names the voucher the journal holds for its post.
if ! awk 'NR == FNR { number[$2] = $3; next } ($1 in number) && number[$1] != $2 {
            print "FAIL: " $1 " acknowledged as " $2 ", journalled as " number[$1]; bad = 1 } END { exit bad }' \
     "$VZ_TMP/final.txt" "$acknowledged"; then status=1; fi
journal="$local_app/VoucherSrv/diario.txt"
twice=$(tr -d '\r' <"$journal" | awk -F '\t' '$1 == "ALTA" && $2 == "Procesar" { print $3 }' | sort | uniq -d)
[ -z "$twice" ] || { echo "FAIL: voucher numbers issued twice: $twice"; status=1; }
notes=$(wine "$bin/vouchersrv.exe" /Journal 2>/dev/null | tr -d '\r' | grep '^# ' || true)
if echo "$notes" | grep -q 'dañado\|incompleto al final'; then echo "FAIL: $notes"; status=1; fi
echo "$done_kills kills in $bursts bursts ($refused activations refused right after a kill):" \
     "$(sort -u "$acknowledged" | wc -l) posts acknowledged, $finals found in the journal afterwards," \
     "$(awk '$1 != "REP"' "$VZ_TMP/final.txt" | wc -l) lost; torn tails: ${notes:-none}"
exit $status
