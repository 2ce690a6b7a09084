#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the headless run need.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-base-private-dev
  libusb-1.0-0-dev
  libzint-dev qt6-httpserver-dev qt6-websockets-dev
  libzxing-dev python3
  libgtest-dev googletest
  fonts-noto-cjk fonts-dejavu-core qt6-translations-l10n
  xvfb xauth x11-apps imagemagick
  desktop-file-utils appstream help2man lintian procps
  clang libclang-rt-14-dev llvm
)

source "$(dirname "$0")/apt-install.sh"
install_missing "" "${packages[@]}"
