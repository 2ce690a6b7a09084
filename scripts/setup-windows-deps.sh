#!/usr/bin/env bash
# Installs the Debian packages the Windows cross-build needs (./ppu windows):
# the MinGW-w64 compilers, Wine to run the Windows tests, NSIS for the installer
# and what fetching and building Qt's source takes; ccache, whose cache in the user's
# cache folder makes every later Windows build on the machine (CI's from a clean checkout
# too) recompile only what changed. Kept apart from
# setup-deps.sh so that the Linux build does not pull in the Windows tool chain.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev
  wine64 nsis
  dpkg-dev perl cmake ninja-build
  qt6-base-dev-tools qt6-base-dev
  googletest qt6-translations-l10n
  ccache
)

source "$(dirname "$0")/apt-install.sh"
install_missing " for the Windows build" "${packages[@]}"
