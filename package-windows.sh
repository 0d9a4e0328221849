#!/usr/bin/env bash
# Cross-builds the Windows programs and zips them with what they need to run.
#   ./package-windows.sh             dist/kova-list-<version>-windows-x64.zip
#   ./package-windows.sh --prepare   only Qt, libcurl, GoogleTest and cpp-httplib (the cache)
# Qt Base 6.4.2, libcurl and cpp-httplib (the test camera's server) are built from Debian's source packages with MinGW-w64 into a cache
# outside the checkout, KOVA_WINDOWS_CACHE (default ~/.cache/kova-list-windows); later runs reuse
# it. The first Qt build takes about half an hour on two cores. KOVA_WINDOWS_BUILD_DIR (default
# build-windows) and KOVA_DIST_DIR (default dist) pick other folders; KOVA_JOBS (default 2) the
# parallel compile jobs.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

prepare_only=0
for arg in "$@"; do
  case $arg in
    --prepare) prepare_only=1 ;;
    -h | --help) sed -n '2,9s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "Unknown option $arg (see ./package-windows.sh --help)" >&2; exit 2 ;;
  esac
done

cache=${KOVA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kova-list-windows}
build=${KOVA_WINDOWS_BUILD_DIR:-build-windows}
dist=${KOVA_DIST_DIR:-dist}
jobs=${KOVA_JOBS:-2}
toolchain=$root/cmake/mingw-w64.cmake
qt_version=6.4.2
qt_prefix=$cache/qt6-$qt_version-mingw
curl_prefix=$cache/curl-mingw
gtest_prefix=$cache/googletest-mingw
httplib_prefix=$cache/cpp-httplib-mingw
triple=x86_64-w64-mingw32
case $cache in "$root"/*) echo "KOVA_WINDOWS_CACHE must lie outside the checkout" >&2; exit 2 ;; esac
mkdir -p "$cache"
log() { echo "== $*"; }
elapsed() { echo "$(( $(date +%s) - $1 ))s"; }

# --- What the cross build needs on this machine ------------------------------------------------
./scripts/ensure-deps.sh
NEEDED=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  qt6-base-dev-tools dpkg-dev patch perl python3 zip wine64 xvfb xauth imagemagick googletest libz-mingw-w64-dev)
missing=()
for p in "${NEEDED[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# --- Debian's sources, through an apt configuration of our own ---------------------------------
# The deb-src entries live in the cache; the machine's own sources and lists are not touched.
fetch_source() {  # package, folder to unpack into
  local package=$1 target=$2
  [ -d "$target" ] && return 0
  local apt=$cache/apt
  mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$cache/src"
  cat >"$apt/sources.list" <<EOF
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
EOF
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache::Archives=$apt/archives"
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o APT::Sandbox::User=root)
  compgen -G "$apt/lists/*_Sources*" >/dev/null || apt-get "${opts[@]}" update -q
  (cd "$cache/src" && apt-get "${opts[@]}" source --only-source -d "$package")
  local dsc
  dsc=$(find "$cache/src" -maxdepth 1 -name "${package}_*.dsc" | sort | tail -n 1)
  dpkg-source -x "$dsc" "$target" >/dev/null
}

# --- Qt Base for Windows -----------------------------------------------------------------------
# Core, Gui, Widgets, Test and the windows platform plugin. Debian's host tools (moc, rcc, uic of
# the same 6.4.2) serve the cross build. Debian's source leaves out wintab.h, so no tablet events;
# OpenGL stays at its default, since 6.4.2's windows plugin does not compile without it. Without
# Direct2D, Qt Gui leaves out the DirectWrite 3 font database the windows plugin would link to, so
# that goes too (the plugin then uses the GDI font database). -O1
# compiles in about half the time of Qt's -O3 and is plenty for a list editor.
# Our patches to Debian's source (packaging/windows/qt6-base-*.patch) are applied once each; a
# cached Qt built before a patch came is rebuilt (only what the patch touches) and installed again.
qt_patches=$(cd packaging/windows && sha256sum qt6-base-*.patch)
patch_qt_source() {
  local p
  for p in "$root"/packaging/windows/qt6-base-*.patch; do
    patch -d "$cache/src/qt6-base" -p1 -R -s -f --dry-run <"$p" >/dev/null 2>&1 && continue
    log "Patching Qt: $(basename "$p")"
    patch -d "$cache/src/qt6-base" -p1 -s -f <"$p"
  done
}
if [ ! -f "$qt_prefix/.complete" ] || [ "$(cat "$qt_prefix/.patches" 2>/dev/null)" != "$qt_patches" ]; then
  fetch_source qt6-base "$cache/src/qt6-base"
  patch_qt_source
  start=$(date +%s)
  if [ ! -f "$cache/build/qt/build.ninja" ]; then
    log "Configuring Qt $qt_version for Windows"
    cmake -S "$cache/src/qt6-base" -B "$cache/build/qt" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
      -DCMAKE_BUILD_TYPE=Release -DQT_USE_DEFAULT_CMAKE_OPTIMIZATION_FLAGS=ON \
      "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG" \
      -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
      -DFEATURE_tabletevent=OFF \
      -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF \
      -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_vulkan=OFF \
      -DFEATURE_zstd=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF -DFEATURE_freetype=OFF -DFEATURE_jpeg=OFF \
      -DFEATURE_gif=OFF -DFEATURE_icu=OFF \
      -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
      -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
      -DFEATURE_system_doubleconversion=OFF \
      -DFEATURE_testlib=ON -DFEATURE_widgets=ON -DFEATURE_gui=ON \
      "${launcher[@]}" >"$cache/qt-configure.log"
  fi
  log "Building Qt $qt_version for Windows (log: $cache/qt-build.log)"
  cmake --build "$cache/build/qt" --parallel "$jobs" >"$cache/qt-build.log"
  cmake --install "$cache/build/qt" >/dev/null
  touch "$qt_prefix/.complete"
  echo "$qt_patches" >"$qt_prefix/.patches"
  log "Qt built in $(elapsed "$start")"
fi

# --- libcurl with Schannel ---------------------------------------------------------------------
# Windows' own TLS and certificate store: no OpenSSL to ship. HTTP(S) is all the program speaks.
if [ ! -f "$curl_prefix/.complete" ]; then
  fetch_source curl "$cache/src/curl"
  start=$(date +%s)
  log "Building libcurl for Windows"
  cmake -S "$cache/src/curl" -B "$cache/build/curl" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$curl_prefix" -DBUILD_SHARED_LIBS=ON \
    -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON \
    -DCURL_ENABLE_SSL=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF \
    -DCURL_ZLIB=OFF -DUSE_LIBIDN2=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
    "${launcher[@]}" >"$cache/curl-build.log"
  cmake --build "$cache/build/curl" --parallel "$jobs" >>"$cache/curl-build.log"
  cmake --install "$cache/build/curl" >>"$cache/curl-build.log"
  touch "$curl_prefix/.complete"
  log "libcurl built in $(elapsed "$start")"
fi

# --- GoogleTest, for scripts/test-windows.sh ---------------------------------------------------
if [ ! -f "$gtest_prefix/.complete" ]; then
  log "Building GoogleTest for Windows"
  cmake -S /usr/src/googletest -B "$cache/build/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest_prefix" -DBUILD_SHARED_LIBS=OFF \
    -Dgtest_disable_pthreads=OFF "${launcher[@]}" >"$cache/googletest-build.log"
  cmake --build "$cache/build/googletest" --parallel "$jobs" >>"$cache/googletest-build.log"
  cmake --install "$cache/build/googletest" >>"$cache/googletest-build.log"
  touch "$gtest_prefix/.complete"
fi
# --- cpp-httplib, for the camera emulator the Windows tests run in-process ------------------------
# Split into a header and a static library, as Debian builds it; zlib (Debian's MinGW zlib, linked
# statically) for the emulator's gzip answers. No OpenSSL for Windows, so no https emulator there.
if [ ! -f "$httplib_prefix/.complete" ]; then
  fetch_source cpp-httplib "$cache/src/cpp-httplib"
  log "Building cpp-httplib for Windows"
  cmake -S "$cache/src/cpp-httplib" -B "$cache/build/cpp-httplib" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$httplib_prefix" -DBUILD_SHARED_LIBS=OFF \
    -DHTTPLIB_COMPILE=ON -DHTTPLIB_REQUIRE_ZLIB=ON -DZLIB_USE_STATIC_LIBS=ON \
    -DHTTPLIB_USE_OPENSSL_IF_AVAILABLE=OFF -DHTTPLIB_USE_BROTLI_IF_AVAILABLE=OFF \
    "${launcher[@]}" >"$cache/cpp-httplib-build.log"
  cmake --build "$cache/build/cpp-httplib" --parallel "$jobs" >>"$cache/cpp-httplib-build.log"
  cmake --install "$cache/build/cpp-httplib" >>"$cache/cpp-httplib-build.log"
  touch "$httplib_prefix/.complete"
fi
[ "$prepare_only" = 1 ] && exit 0

# --- The programs ------------------------------------------------------------------------------
start=$(date +%s)
log "Building kova-list.exe and kova-list-cli.exe"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DKOVA_BUILD_TESTS=OFF -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  "-DCMAKE_PREFIX_PATH=$qt_prefix;$curl_prefix" "-DKOVA_WINDOWS_PREFIXES=$qt_prefix;$curl_prefix" \
  "${launcher[@]}" >/dev/null
cmake --build "$build" --target kova-list kova-list-cli --parallel "$jobs"
log "Programs built in $(elapsed "$start")"

# --- The zip -----------------------------------------------------------------------------------
version=$(sed -n 's/^project(KovaList VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=kova-list-$version-windows-x64
stage=$build/$name
rm -rf "$stage"
mkdir -p "$stage/platforms" "$stage/styles"
cp "$build/src/app/kova-list.exe" "$build/src/cli/kova-list-cli.exe" "$stage/"
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
[ -f "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" ] && cp "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"

# Every DLL the programs and plugins name that is not Windows' own, found in Qt, curl or the
# MinGW runtime, followed until nothing new turns up.
gcc_dir=$(dirname "$(${triple}-g++-posix -print-libgcc-file-name)")
search=("$qt_prefix/bin" "$curl_prefix/bin" "$gcc_dir" "/usr/$triple/lib")
find_dll() {
  local d
  for d in "${search[@]}"; do
    [ -f "$d/$1" ] && { echo "$d/$1"; return 0; }
  done
  return 1
}
queue=("$stage"/*.exe "$stage"/platforms/*.dll "$stage"/styles/*.dll)
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  [ -f "$file" ] || continue
  for dll in $(${triple}-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
    [ -f "$stage/$dll" ] && continue
    if found=$(find_dll "$dll"); then
      cp "$found" "$stage/"
      queue+=("$stage/$dll")
    fi
  done
done
${triple}-strip --strip-unneeded "$stage"/*.exe "$stage"/*.dll "$stage"/platforms/*.dll "$stage"/styles/*.dll 2>/dev/null || true
sed "s/@VERSION@/$version/g" packaging/windows/README.txt | sed 's/$/\r/' >"$stage/README.txt"

mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
rm -f "$dist/$name.zip"
(cd "$build" && zip -qr9 "$dist/$name.zip" "$name")
log "$dist/$name.zip ($(du -h "$dist/$name.zip" | cut -f1))"
