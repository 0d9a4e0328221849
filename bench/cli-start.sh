#!/usr/bin/env bash
# Start time of kova-list-cli: `--version` run N times (default 50), the median wall time in
# milliseconds, and the Qt libraries it loads. Usage: bench/cli-start.sh [path/to/kova-list-cli] [N]
# Build it in Release first.
set -euo pipefail
program=${1:-build-rel/src/cli/kova-list-cli}
runs=${2:-50}
ldd "$program" | awk '/libQt6/ {print "links " $1}'
"$program" --version >/dev/null
times=()
for _ in $(seq 1 "$runs"); do
  start=$(date +%s%N)
  "$program" --version >/dev/null
  end=$(date +%s%N)
  times+=($(((end - start) / 1000)))
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END {
  printf "median %.2f ms, fastest %.2f ms over %d runs\n", t[int((NR + 1) / 2)] / 1000, t[1] / 1000, NR }'
