#!/usr/bin/env bash
# Builds both configurations and runs every test: the Windows build's tests
# under Wine and Xvfb, each GoogleTest case a CTest test of its own, the cases
# that make windows or drive the reference server spread over shards
# (scripts/winenv.sh); and, while those mostly wait, the native build and its
# unit tests (ASan + UBSan), whose output follows theirs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
cmake --preset win32 >/dev/null
source scripts/winenv.sh
# The Wine sessions need nothing of the build: they start while it runs.
cmake --build --preset win32 -j "$jobs" &
build=$!
vz_start_display
vz_boot_prefix
vz_start_shards
echo "test: Wine sessions up after $SECONDS s"
wait "$build"
echo "test: the Windows build done after $SECONDS s"

# Beside the Windows cases: the native build and its tests.
native_log="$VZ_TMP/native.log"
(cmake --preset native >/dev/null && cmake --build --preset native -j "$jobs" && ctest --preset native -j "$jobs") \
  >"$native_log" 2>&1 &
native=$!

echo "test: $VZ_SHARD_COUNT Wine shards, $CTEST_PARALLEL_LEVEL cases at a time"
status=0
# Every Windows case but those that follow a killed server, once each.
ctest --preset win32 -LE com_after_kill || status=1
# CTest's log keeps what every case printed, passed or not.
cases_log=build/win32/Testing/Temporary/LastTest.log
cp "$cases_log" "$VZ_TMP/cases.log"

# The cases after a killed server, last: under load, Wine's COM activation
# can keep answering "class not registered" for a while after a kill, so a
# case that fails is run once more. CTest prints every attempt; the cases
# that needed one are named below.
log="$VZ_TMP/after_kill.log"
ctest --preset win32 -L com_after_kill --repeat until-pass:2 | tee "$log" || status=1
cp "$cases_log" "$VZ_TMP/after_kill_cases.log"
attempts=$(sed -nE 's/^ *([0-9]+\/[0-9]+ +)?Test +#[0-9]+: ([^ ]+) \.+\*\*\*.*/\2/p' "$log" | sort -u)
failed=$(sed -nE '/tests FAILED:/,$ s/^[[:space:]]+[0-9]+ - ([^ ]+) .*/\1/p' "$log" | sort -u)
for name in $(comm -23 <(echo "$attempts") <(echo "$failed")); do
  echo "Passed on its second attempt: $name"
done
native_status=0
wait "$native" || native_status=$?
echo "=== the native build and tests ($([ "$native_status" = 0 ] && echo passed || echo failed))"
if [ "$native_status" = 0 ]; then
  grep -E 'tests passed|Total Test time' "$native_log"
else
  cat "$native_log"
  status=1
fi
# The checks marked as Wine's own failures (testkit/win32/wine_marks.h) that failed
# as expected; one that passed has failed its case above.
echo "Known failures under Wine (VZ_TODO_WINE), as expected:"
grep -hoE '\[ TODO WINE \] .*' "$VZ_TMP/cases.log" "$VZ_TMP/after_kill_cases.log" | sort | uniq -c || true
echo "test: done after $SECONDS s"
exit "$status"
