#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the window need, when missing.
set -euo pipefail

PACKAGES=(build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libcurl4-openssl-dev libcpp-httplib-dev zlib1g-dev qtkeychain-qt6-dev
  gnome-keyring dbus dbus-bin dbus-x11 libsecret-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openssl ca-certificates fonts-dejavu-core
  clang-format clang libclang-rt-14-dev
  dpkg-dev file librsvg2-bin desktop-file-utils appstream man-db groff-base bash-completion lintian
  systemd
  ansible-core)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "Missing packages: ${missing[*]}. Run as root or install sudo." >&2; exit 1
  fi
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
