#!/usr/bin/env bash
# Prints the folder the Windows Qt is (or will be) installed in: the cache folder and the
# version of the build machine's Qt tools, which the Windows Qt must match. Fails when the
# Qt tools (qt6-base-dev-tools) are not installed.
set -euo pipefail
cache_dir=${PPU_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ppu-windows}
qt_deb_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null)
qt_version=${qt_deb_version%%+*}
qt_version=${qt_version%%-*}
echo "$cache_dir/qt-$qt_version-mingw64"
