#!/usr/bin/env bash
# Cross-builds Qt (qtbase: Core, Gui, Widgets, Network, Test, the windows and
# offscreen platform plugins) for 64-bit Windows with MinGW-w64, from Debian's
# own qt6-base source, and installs it once into a cache folder outside the
# project, where every later Windows build on this machine finds it.
#
#   bash scripts/windows-qt.sh        prints the install folder on its last line
#
# The cache folder is ${PPU_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ppu-windows}.
# A finished install holds the stamp file .ppu-complete; without it the script
# picks up where an interrupted run stopped (the source is unpacked only once,
# configured only once, and ninja rebuilds only what is missing).
# The build takes 70-80 CPU-minutes; run it under "nice -n 19" on a shared machine.
set -euo pipefail
cd "$(dirname "$0")/.."
project_dir=$PWD

JOBS=${JOBS:-$(nproc)}
cache_dir=${PPU_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ppu-windows}

# Debian's moc, rcc and uic generate the code for the Windows libraries, so
# the Windows Qt must be the very version of the build machine's Qt tools.
bash scripts/setup-windows-deps.sh
qt_deb_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
qt_version=${qt_deb_version%%+*}
qt_version=${qt_version%%-*}
prefix=$(bash scripts/windows-qt-prefix.sh)
stamp=$prefix/.ppu-complete

# Qt's own texts (standard buttons, the file dialog) in the utility's languages: the
# translation catalogues are the same files on every platform, so the build machine's
# (qt6-translations-l10n, of the same Qt version) go into the Windows Qt's translations
# folder, where QLibraryInfo finds them. Those of the languages the utility shows besides
# English (forms/QtTranslations.cpp), with every module's catalogue, since a language's
# qt_ catalogue loads only when all the module catalogues it names are there.
install_translations() {
  local source_dir=/usr/share/qt6/translations
  mkdir -p "$prefix/translations"
  local copied=0 f
  for f in "$source_dir"/qt*_zh_CN.qm "$source_dir"/qt*_zh_TW.qm "$source_dir"/qt*_ja.qm; do
    [ -f "$f" ] || continue
    cmp -s "$f" "$prefix/translations/${f##*/}" || cp "$f" "$prefix/translations/"
    copied=$((copied + 1))
  done
  if [ "$copied" -eq 0 ]; then
    echo "windows-qt: no Qt translations in $source_dir (package qt6-translations-l10n)" >&2
    exit 1
  fi
}

if [ -f "$stamp" ]; then
  install_translations
  echo "Qt $qt_version for Windows is already in $prefix"
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache_dir"
# One build at a time: a second run (another terminal, CI) waits for the first
# and then finds its install.
exec 9>"$cache_dir/.build.lock"
if ! flock -n 9; then
  echo "Another run is building the Windows Qt in $cache_dir; waiting for it to finish"
  flock 9
fi
if [ -f "$stamp" ]; then
  install_translations
  echo "Qt $qt_version for Windows is already in $prefix"
  echo "$prefix"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

src_root=$cache_dir/src
src_dir=$src_root/qt6-base-$qt_deb_version
build_dir=$cache_dir/build-qt-$qt_version-mingw64

# --- The source, as Debian ships it (with Debian's patches) -----------------
if [ ! -f "$src_dir/.ppu-unpacked" ]; then
  # apt-get source needs a deb-src line for the archive the build machine's Qt
  # came from; add one beside the existing lists when there is none.
  if ! apt-get source --print-uris -qq "qt6-base=$qt_deb_version" >/dev/null 2>&1; then
    read -r archive_uri suite_component < <(apt-cache madison qt6-base-dev-tools |
      awk -F'|' -v v="$qt_deb_version" '
        { gsub(/^ +| +$/, "", $2); gsub(/^ +| +$/, "", $3) }
        $2 == v && $3 ~ /Packages$/ { split($3, f, " "); print f[1], f[2]; exit }')
    if [ -z "${archive_uri:-}" ]; then
      echo "windows-qt: cannot tell which archive qt6-base-dev-tools $qt_deb_version came from" >&2
      exit 1
    fi
    suite=${suite_component%%/*}
    component=${suite_component#*/}
    # apt refuses two entries for one archive with different keys, so the new
    # line names the keyring of the existing entry, if it names one.
    keyring=$(
      for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v uri="${archive_uri%/}" '
          BEGIN { RS = ""; FS = "\n" }
          {
            hit = 0; key = ""
            for (i = 1; i <= NF; i++) {
              if ($i ~ /^URIs:/) { n = split(substr($i, 6), u, " "); for (j = 1; j <= n; j++) { sub(/\/$/, "", u[j]); if (u[j] == uri) hit = 1 } }
              if ($i ~ /^Signed-By:/) { key = substr($i, 11); gsub(/^ +| +$/, "", key) }
            }
            if (hit && key != "") { print key; exit }
          }' "$f"
      done
      grep -hs "^deb .*${archive_uri%/}" /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
        sed -n 's/.*signed-by=\([^] ]*\).*/\1/p' || true
    )
    keyring=$(printf '%s\n' "$keyring" | sed -n '1p')
    options=""
    [ -n "$keyring" ] && options="[signed-by=$keyring] "
    list=/etc/apt/sources.list.d/ppu-windows-src.list
    line="deb-src ${options}$archive_uri $suite $component"
    echo "Adding '$line' in $list"
    echo "$line" | "${sudo_cmd[@]}" tee "$list" >/dev/null
    if ! "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq; then
      # Never leave the machine's package lists unreadable.
      "${sudo_cmd[@]}" rm -f "$list"
      echo "windows-qt: apt rejected the deb-src line; add one for $archive_uri $suite by hand" >&2
      exit 1
    fi
  fi
  # Unpack into a scratch folder first so that an interrupted unpack is
  # never taken for a complete source tree.
  rm -rf "$src_root.tmp" "$src_dir"
  mkdir -p "$src_root.tmp" "$src_root"
  (cd "$src_root.tmp" && apt-get source -qq "qt6-base=$qt_deb_version")
  unpacked=$(find "$src_root.tmp" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
  if [ -z "$unpacked" ] || [ ! -f "$unpacked/CMakeLists.txt" ]; then
    echo "windows-qt: apt-get source did not unpack qt6-base" >&2
    exit 1
  fi
  mv "$unpacked" "$src_dir"
  rm -rf "$src_root.tmp"
  touch "$src_dir/.ppu-unpacked"
fi

# --- Configure (once) --------------------------------------------------------
# The Qt build folder outlives the checkout that started it (a clone, a
# worktree), so it is configured with a copy of the toolchain file kept in the
# cache folder, never with a path into the project.
toolchain=$cache_dir/mingw-w64-x86_64.cmake
if ! cmp -s "$project_dir/cmake/mingw-w64-x86_64.cmake" "$toolchain"; then
  cp "$project_dir/cmake/mingw-w64-x86_64.cmake" "$toolchain.tmp"
  mv "$toolchain.tmp" "$toolchain"
fi
# Left out: tablet input (Debian's source lacks the Wintab headers it needs),
# SQL, D-Bus, OpenSSL, print support, OpenGL and Vulkan - the utility needs
# none of them. Everything else third-party (zlib, PCRE2, FreeType, HarfBuzz,
# libpng, libjpeg) is Qt's bundled copy, because Debian has no Windows builds.
if [ ! -f "$build_dir/build.ninja" ]; then
  mkdir -p "$build_dir"
  cmake -S "$src_dir" -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_pkg_config=OFF \
    -DFEATURE_tabletevent=OFF \
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_openssl=OFF \
    -DFEATURE_printsupport=OFF \
    -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF \
    -DFEATURE_concurrent=ON -DFEATURE_testlib=ON -DFEATURE_xml=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_icu=OFF \
    -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_network=ON
fi

# --- Build and install -------------------------------------------------------
cmake --build "$build_dir" -j "$JOBS"
cmake --install "$build_dir"
for f in "$prefix/bin/Qt6Core.dll" "$prefix/bin/Qt6Gui.dll" "$prefix/bin/Qt6Widgets.dll" \
  "$prefix/bin/Qt6Network.dll" "$prefix/plugins/platforms/qwindows.dll" \
  "$prefix/plugins/platforms/qoffscreen.dll"; do
  if [ ! -f "$f" ]; then
    echo "windows-qt: the install lacks $f" >&2
    exit 1
  fi
done
install_translations
echo "qt6-base $qt_deb_version for x86_64-w64-mingw32, built $(date -u +%FT%TZ)" >"$stamp"
echo "Qt $qt_version for Windows is installed in $prefix"
echo "$prefix"
