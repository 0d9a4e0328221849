#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with AddressSanitizer and UBSan, and
# runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/ensure-deps.sh
format_ok=0
./scripts/check-format.sh || format_ok=1
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOVA_SANITIZE=ON -DKOVA_BUILD_TESTS=ON >/dev/null
cmake --build build-test -j "$(nproc)"
# The libFuzzer targets, each from its corpus for about 20 seconds; any finding fails the run.
fuzz_ok=0
./scripts/run-fuzz.sh || fuzz_ok=1
export QT_QPA_PLATFORM=offscreen
cd build-test
status=0
ctest --output-on-failure -j "$(nproc)" --timeout 600 || status=$?
if [ "$fuzz_ok" -ne 0 ]; then
  echo "A fuzz target failed (see above); the input is kept under build-fuzz/artifacts/" >&2
  [ "$status" -ne 0 ] || status=1
fi
if [ "$format_ok" -ne 0 ]; then
  echo "The formatting check failed (see above): scripts/check-format.sh --fix" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
