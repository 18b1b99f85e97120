#!/usr/bin/env bash
# Installs every build, test and run dependency from Debian's packages (xdg-utils: the desktop opener
# through which Help opens its pages; xvfb, the window managers openbox, icewm and fluxbox, Qt's xcb
# platform plugin and the xcb headers: the desktops of the tests that run under a window manager).
# Idempotent: packages already present are left alone and nothing is fetched; one dpkg-query asks
# for all of them, so a run with everything installed costs a few milliseconds.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev libusb-1.0-0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  sdcc sdcc-ucsim
  clang libclang-rt-14-dev clang-format
  xdg-utils
  xvfb openbox icewm fluxbox qt6-qpa-plugins libxcb1-dev
)

# Unknown packages make dpkg-query fail; they count as missing.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  awk '$2 == "install" && $3 == "ok" && $4 == "installed" { print $1 }' || true)
missing=()
for p in "${packages[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
