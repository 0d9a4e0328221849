#!/usr/bin/env bash
# Installs what is missing, builds the programs for release and the Debian package into dist/.
#   ./package.sh                   dist/kova-list_<version>_<arch>.deb
#   ./package.sh --with-emulator   also dist/kova-device-emulator_<version>_<arch>.deb
# KOVA_BUILD_DIR (default build-package) and KOVA_DIST_DIR (default dist) pick other folders.
set -euo pipefail
cd "$(dirname "$0")"

emulator=OFF
for arg in "$@"; do
  case $arg in
    --with-emulator) emulator=ON ;;
    -h | --help) sed -n '2,5s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "Unknown option $arg (see ./package.sh --help)" >&2; exit 2 ;;
  esac
done
build=${KOVA_BUILD_DIR:-build-package}
dist=${KOVA_DIST_DIR:-dist}

./scripts/ensure-deps.sh

# Debian's hardening flags, as a package built with Debian's own tools gets them; no -g, as the
# package ships stripped programs and no debug symbols.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags=()
for flag in $(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS); do
  [ "$flag" = -g ] || cxxflags+=("$flag")
done
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVA_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DKOVA_INSTALL_EMULATOR="$emulator" \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DCMAKE_CXX_FLAGS="${cxxflags[*]}" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" --target kova_package_parts -j "$(nproc)"

mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
rm -f "$dist"/kova-list_*.deb "$dist"/kova-device-emulator_*.deb
(cd "$build" && cpack -G DEB -B "$dist" >/dev/null)
rm -rf "$dist/_CPack_Packages"
ls -1 "$dist"/*.deb
