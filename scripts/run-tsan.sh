#!/usr/bin/env bash
# Builds the lists', storage and device tests and the progress box's own tests with ThreadSanitizer
# (build-tsan, only what they need: not the window) and runs their threaded tests. Fails on any report not suppressed in tests/tsan.supp,
# which lists Qt's, libcurl's and the system's own internals only.
#   scripts/run-tsan.sh
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOVA_TSAN=ON -DKOVA_BUILD_TESTS=ON >/dev/null || exit 1
cmake --build build-tsan -j "$jobs" --target test_lists test_storage test_device test_transfer_dialog >/dev/null ||
  { cmake --build build-tsan -j 1 --target test_lists test_storage test_device test_transfer_dialog; exit 1; }

# The tests where threads meet: parallel runs, saves beside a running program, kept copies and
# the change history's writer; every device test (each talks to an emulator on a thread of its
# own, a receive parses on threads, audits and previews ask several cameras at once, parallel
# sends keep copies, cameras of one group share its merge); the progress box with its worker.
declare -A filters=(
  [lists]='MergedLists*'
  [storage]='ParallelRun*:KeptCopiesTest*:AutoSaverTest*:WorkspaceTest*:JournalWriter*'
  [device]='*'
  [transfer_dialog]='*'
)
export QT_QPA_PLATFORM=offscreen
# die_after_fork=0: some tests fork a child that only ends at once or runs another program.
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp second_deadlock_stack=1 halt_on_error=0 exitcode=66 die_after_fork=0"
status=0
mkdir -p build-tsan/logs
for area in lists storage device transfer_dialog; do
  log=build-tsan/logs/$area.log
  build-tsan/tests/test_$area --gtest_filter="${filters[$area]}" >"$log" 2>&1
  rc=$?
  reports=$(grep -c '^WARNING: ThreadSanitizer' "$log")
  if [ "$rc" -eq 0 ] && [ "$reports" -eq 0 ]; then
    printf 'tsan test_%-16s ok\n' "$area"
  else
    printf 'tsan test_%-16s FAILED (exit %s, %s reports), see %s\n' "$area" "$rc" "$reports" "$log" >&2
    grep -E -A12 '^WARNING: ThreadSanitizer|^\[  FAILED' "$log" | head -60 >&2
    status=1
  fi
done
exit "$status"
