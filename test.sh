#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with AddressSanitizer and UBSan and runs
# every test, runs the fuzz targets, the threaded tests under ThreadSanitizer and the package test.
# Before the tests each earlier stage's time is listed: wall-clock and CPU seconds (on a busy
# machine the CPU time tells the stage's own share); ctest's summary ends the output.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

ticks=$(getconf CLK_TCK)
stages=()
stage_wall=$SECONDS
stage_cpu=0
# The CPU time of this script's finished children, in seconds.
children_cpu() { awk -v t="$ticks" '{printf "%d", ($16 + $17) / t}' /proc/$$/stat; }
stage() {
  local cpu
  cpu=$(children_cpu)
  stages+=("$(printf '%-9s %5d s wall %6d s CPU' "$1" $((SECONDS - stage_wall)) $((cpu - stage_cpu)))")
  stage_wall=$SECONDS
  stage_cpu=$cpu
}
report_times() {
  echo "Stage times (load now $(cut -d' ' -f1-3 /proc/loadavg)):"
  printf '  %s\n' "${stages[@]}"
  echo "  so far    $SECONDS s wall"
}

./scripts/ensure-deps.sh
stage deps
format_ok=0
./scripts/check-format.sh || format_ok=1
stage format
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOVA_SANITIZE=ON -DKOVA_BUILD_TESTS=ON >/dev/null
cmake --build build-test -j "$jobs"
stage build
# The libFuzzer targets, each from its corpus for about 20 seconds; any finding fails the run.
fuzz_ok=0
./scripts/run-fuzz.sh || fuzz_ok=1
stage fuzz
# The threaded tests once more, built with ThreadSanitizer.
tsan_ok=0
./scripts/run-tsan.sh || tsan_ok=1
stage tsan
report_times
export QT_QPA_PLATFORM=offscreen
status=0
# Every test, the package (a release build of the programs alone, then what it installs) among them.
(cd build-test && ctest --output-on-failure -j "$jobs" --timeout 1800) || status=$?
if [ "$fuzz_ok" -ne 0 ]; then
  echo "A fuzz target failed (see above); the input is kept under build-fuzz/artifacts/" >&2
  [ "$status" -ne 0 ] || status=1
fi
if [ "$tsan_ok" -ne 0 ]; then
  echo "ThreadSanitizer reported a race or a test failed (see above); the logs are in build-tsan/logs/" >&2
  [ "$status" -ne 0 ] || status=1
fi
if [ "$format_ok" -ne 0 ]; then
  echo "The formatting check failed (see above): scripts/check-format.sh --fix" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
