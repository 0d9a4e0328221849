#!/usr/bin/env bash
# The Windows build tried under Wine: the unit tests that need no display, kova-list-cli.exe
# (--version, devices, import, export, and a send and a receive to the Linux emulator) and the
# window on a virtual display, with a screenshot. Not part of ./test.sh: the first run builds Qt
# for Windows (see ./package-windows.sh), which takes long on two cores.
#   scripts/test-windows.sh [SCREENSHOT.png]     (default: build-windows-test/windows-main.png)
# Exit status 0 when everything passed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

shot=${1:-}
cache=${KOVA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kova-list-windows}
export KOVA_WINDOWS_CACHE=$cache
build=${KOVA_WINDOWS_TEST_DIR:-build-windows-test}
jobs=${KOVA_JOBS:-2}
qt_prefix=$cache/qt6-6.4.2-mingw
curl_prefix=$cache/curl-mingw
gtest_prefix=$cache/googletest-mingw
httplib_prefix=$cache/cpp-httplib-mingw
triple=x86_64-w64-mingw32
[ -n "$shot" ] || shot=$root/$build/windows-main.png

./package-windows.sh --prepare

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DKOVA_BUILD_TESTS=ON -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  "-DCMAKE_PREFIX_PATH=$qt_prefix;$curl_prefix;$gtest_prefix;$httplib_prefix" \
  "-DKOVA_WINDOWS_PREFIXES=$qt_prefix;$curl_prefix;$gtest_prefix;$httplib_prefix" "${launcher[@]}" >/dev/null
unit_tests=(test_lists test_storage test_device test_cli)
cmake --build "$build" --target kova-list kova-list-cli "${unit_tests[@]}" --parallel "$jobs"

# The emulator the Windows program talks to runs on Linux, as a camera would elsewhere.
linux_build=${KOVA_LINUX_BUILD_DIR:-build}
if [ ! -x "$linux_build/tools/device-emulator/kova-device-emulator" ]; then
  cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVA_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
  cmake --build "$linux_build" --target kova-device-emulator --parallel "$jobs"
fi
emulator=$root/$linux_build/tools/device-emulator/kova-device-emulator

# Debian's wine64 package keeps its loader out of PATH.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
# A Wine prefix of its own in the cache (KOVA_WINE_PREFIX another, so two runs side by side do not
# stop each other's Wine); the DLLs are found through WINEPATH as the zip ships them beside the
# programs.
export WINEPREFIX=${KOVA_WINE_PREFIX:-$cache/wine}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
gcc_dir=$(dirname "$(${triple}-g++-posix -print-libgcc-file-name)")
winpath() { echo "Z:${1//\//\\}"; }
WINEPATH="$(winpath "$qt_prefix/bin");$(winpath "$curl_prefix/bin");$(winpath "$gcc_dir");$(winpath "/usr/$triple/lib")"
QT_PLUGIN_PATH=$(winpath "$qt_prefix/plugins")
export WINEPATH QT_PLUGIN_PATH
[ -d "$WINEPREFIX" ] || "$wine" wineboot --init >/dev/null 2>&1 || true

work=$(mktemp -d)
emulator_pid=""
cleanup() {
  if [ -n "$emulator_pid" ]; then kill "$emulator_pid" 2>/dev/null || true; fi
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failed=()
step() {  # name, command...
  local name=$1
  shift
  if "$@"; then echo "PASS $name"; else echo "FAIL $name"; failed+=("$name"); fi
}

# --- Unit tests ----------------------------------------------------------------------------------
# cmake/WindowsTests.cmake names the test files left out on Windows and why. The device and
# command-line tests run their camera emulator in the same Windows process, on 127.0.0.1.
for t in "${unit_tests[@]}"; do
  step "$t" timeout 1800 "$wine" "$build/$t.exe" --gtest_brief=1
done

# --- kova-list-cli.exe ---------------------------------------------------------------------------
cli=$root/$build/src/cli/kova-list-cli.exe
export XDG_CONFIG_HOME=$work/config  # the state folder, instead of %APPDATA%
cli() { "$wine" "$cli" "$@"; }
step "cli --version" bash -c "'$wine' '$cli' --version | grep -q ."
printf 'AB123CD\r\nXY987ZW\r\n' >"$work/white.txt"
step "cli import" cli import --list white "$(winpath "$work/white.txt")"
step "cli export" bash -c "'$wine' '$cli' export --list white '$(winpath "$work/out.txt")' && grep -q AB123CD '$work/out.txt'"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
KOVA_EMULATOR_PASSWORD=secret "$emulator" --port "$port" >"$work/emulator.log" 2>&1 &
emulator_pid=$!
for _ in $(seq 1 100); do
  grep -q . "$work/emulator.log" 2>/dev/null && break
  sleep 0.1
done
step "cli devices add" bash -c "printf 'secret\n' | '$wine' '$cli' devices add 127.0.0.1:$port --user admin"
step "cli devices" bash -c "'$wine' '$cli' devices | grep -q 127.0.0.1:$port"
step "cli send" cli send
step "emulator got the list" grep -q "white" "$work/emulator.log"
step "cli receive" cli receive "127.0.0.1:$port"
step "received list" bash -c "'$wine' '$cli' find AB123CD | grep -q AB123CD"

# --- The window ----------------------------------------------------------------------------------
mkdir -p "$(dirname "$shot")"
window_shot() {
  xvfb-run -a -s "-screen 0 1280x900x24" bash -c "
    '$wine' '$root/$build/src/app/kova-list.exe' &
    for i in \$(seq 1 120); do
      sleep 1
      xwininfo -root -tree 2>/dev/null | grep -q 'KOVA' && break
    done
    sleep 3
    import -window root '$shot'
    '$wineserver' -k"
}
step "window screenshot" window_shot
echo "Screenshot: $shot"

if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed: ${failed[*]}"
  exit 1
fi
echo "All passed."
