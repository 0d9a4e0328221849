#!/usr/bin/env bash
# Installs what is missing, builds the program and starts the KOVA List window.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/ensure-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVA_BUILD_TESTS=OFF >/dev/null
cmake --build build --target kova-list kova-list-cli kova-device-emulator

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are not set)." >&2
  echo "KOVA List is a desktop program: run it from a desktop session, or under a virtual display:" >&2
  echo "  xvfb-run -a ./run.sh" >&2
  exit 1
fi
exec ./build/src/app/kova-list "$@"
