#!/usr/bin/env bash
# The Windows build of the utility and printer-cli (./ppu windows, after the Windows Qt):
# cross-builds them and their tests with MinGW-w64 into build-windows/, runs the tests
# under Wine, and makes the installer with NSIS.
#
#   bash scripts/windows-build.sh [--no-tests] [--no-installer]
#
# WINDOWS_BUILD_DIR names another build folder; the Windows Qt comes from the cache
# folder scripts/windows-qt.sh installs it to (it must be complete: its stamp file).
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS=${JOBS:-$(nproc)}
build_dir=${WINDOWS_BUILD_DIR:-build-windows}
# ccache compares paths below the project folder as relative ones, so that a clone in
# another folder (CI's) finds what an earlier build compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
run_tests=1
make_installer=1
for arg in "$@"; do
  case "$arg" in
    --no-tests) run_tests=0 ;;
    --no-installer) make_installer=0 ;;
    *) echo "usage: scripts/windows-build.sh [--no-tests] [--no-installer]" >&2; exit 2 ;;
  esac
done

qt_prefix=$(bash scripts/windows-qt-prefix.sh)
if [ ! -f "$qt_prefix/.ppu-complete" ]; then
  echo "No complete Windows Qt in $qt_prefix: run ./ppu windows (scripts/windows-qt.sh) first" >&2
  exit 1
fi

if [ ! -f "$build_dir/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  # The serial and parallel ports' test under Wine talks to the Linux build's virtual
  # printer, when there is one.
  virtual_printer=()
  if [ -x "${LINUX_BUILD_DIR:-build}/bin/virtual-printer" ]; then
    virtual_printer=(-DPPU_LINUX_VIRTUAL_PRINTER="$(realpath "${LINUX_BUILD_DIR:-build}/bin/virtual-printer")")
  fi
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_PREFIX_PATH="$qt_prefix" \
    "${launcher[@]}" "${virtual_printer[@]}" >/dev/null
fi
cmake --build "$build_dir" -j "$JOBS"

# The installer first: the tests install and uninstall it under Wine.
if [ "$make_installer" = 1 ]; then
  cmake --build "$build_dir" --target windows_installer
  ls -l "$build_dir"/PortablePrinterUtility-*-setup.exe
fi

if [ "$run_tests" = 1 ]; then
  # Wine's first start in the build folder's prefix makes the prefix (a minute or so);
  # done once here rather than by the first tests side by side.
  bash "$build_dir/wine-test.sh" cmd /c exit 0 >/dev/null 2>&1 || true
  (cd "$build_dir" && ctest --output-on-failure -j "$JOBS")
fi
