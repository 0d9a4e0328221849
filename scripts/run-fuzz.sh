#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang and runs each from its seed corpus for a
# bounded time, one target per core at once. Fails on any finding (the input is kept under build-fuzz/artifacts/).
#   scripts/run-fuzz.sh                 every target, FUZZ_SECONDS (default 20) each
#   scripts/run-fuzz.sh list_file 600   one target for ten minutes
set -uo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-20}"
targets=(list_file record_line ini base64 sealed device_list status import_preview)
if [ $# -ge 1 ]; then
  targets=("$1")
  [ $# -ge 2 ] && seconds="$2"
fi

if ! command -v clang++ >/dev/null 2>&1; then
  echo "Fuzzing skipped: clang++ is not installed (scripts/ensure-deps.sh installs it)." >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S tests/fuzz -B build-fuzz -G Ninja >/dev/null || exit 1
cmake --build build-fuzz -j "$(nproc)" >/dev/null || { cmake --build build-fuzz -j 1; exit 1; }

mkdir -p build-fuzz/artifacts
# One target on each core at once; each reports when it ends.
fuzz_one() {
  local t=$1
  # New inputs go to a working corpus of the build; the seeds in the tree stay as they are.
  local work="build-fuzz/corpus/$t"
  mkdir -p "$work"
  local log="build-fuzz/fuzz_$t.log"
  ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1" \
    "build-fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="build-fuzz/artifacts/$t-" "$work" "tests/fuzz/corpus/$t" >"$log" 2>&1
  local rc=$?
  local execs runs
  execs=$(grep -m1 'stat::average_exec_per_sec' "$log" | awk '{print $2}')
  runs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
  if [ "$rc" -eq 0 ]; then
    printf 'fuzz %-16s ok       %8s exec/s  (%s runs in %ss)\n' "$t" "${execs:-?}" "${runs:-?}" "$seconds"
  else
    printf 'fuzz %-16s FINDING  (exit %s), see %s\n' "$t" "$rc" "$log" >&2
    grep -E -m5 'ERROR|property broken|SUMMARY|Test unit written' "$log" >&2
    return 1
  fi
}

status=0
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit "$status"
