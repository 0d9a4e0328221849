#!/usr/bin/env bash
# The window's resident memory per entry with a 1,000,000-entry white list, in the real program
# under a virtual display: VmRSS once the window is idle, minus that of the window on an empty
# state. Usage: bench/window-memory.sh [path/to/kova-list] [entries]
# Build the program in Release first (cmake -DCMAKE_BUILD_TYPE=Release ... --target kova-list).
set -euo pipefail
program=${1:-build-rel/src/app/kova-list}
entries=${2:-1000000}
program=$(realpath "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The idle VmRSS (kB) of the window started on the state under $1: sampled each second until
# three samples in a row lie within 256 kB of each other.
idle_rss() {
  local home=$1
  XDG_CONFIG_HOME=$home xvfb-run -a "$program" >"$work/out.log" 2>&1 &
  local runner=$!
  local pid="" last=-1 same=0 rss=0
  for _ in $(seq 1 600); do
    sleep 1
    [ -n "$pid" ] || pid=$(pgrep -n -f "^$program" || true)
    [ -n "$pid" ] || continue
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    if [ "$last" -ge 0 ] && [ $((rss - last)) -le 256 ] && [ $((last - rss)) -le 256 ]; then
      same=$((same + 1))
      [ "$same" -ge 3 ] && break
    else
      same=0
    fi
    last=$rss
  done
  kill "$pid" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
  echo "$rss"
}

mkdir -p "$work/empty/TAVIR/KOVA_List" "$work/full/TAVIR/KOVA_List"
chmod -R go-rwx "$work"
# Plates of the form a camera reads (letters and digits, 6 or 7 characters); every fourth entry
# holds one of twelve validity periods (a month each), the others none ("always").
awk -v n="$entries" 'BEGIN {
  srand(7); split("ABCDEFGHJKLMNPRSTUVWXYZ", L, "");
  for (i = 0; i < n; i++) {
    p = L[int(rand() * 23) + 1] L[int(rand() * 23) + 1] L[int(rand() * 23) + 1] sprintf("%0" (3 + int(rand() * 2)) "d", i % 10000);
    v = "";
    if (i % 4 == 3) {
      m = int(rand() * 12) + 1;
      v = sprintf("2025%02d01-2025%02d28;06:00-22:00(1111100)", m, m);
    }
    if (v == "") printf "%s;\r\n", p; else printf "%s;\"%s\"\r\n", p, v
  }
}' > "$work/full/TAVIR/KOVA_List/KOVA_List.lst_white"
chmod 600 "$work/full/TAVIR/KOVA_List/KOVA_List.lst_white"

empty=$(idle_rss "$work/empty")
full=$(idle_rss "$work/full")
echo "empty window: ${empty} kB, with ${entries} entries: ${full} kB"
awk -v e="$empty" -v f="$full" -v n="$entries" 'BEGIN { printf "bytes per entry: %.1f\n", (f - e) * 1024 / n }'
