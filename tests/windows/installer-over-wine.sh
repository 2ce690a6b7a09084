#!/usr/bin/env bash
# The Windows installer under Wine: a silent install into a folder of its own, the
# programs, data, Qt's DLLs, plugins and translations in place, the start-menu entry and
# the "Apps and features" entry; the installed printer-cli runs from there on its own
# DLLs and data; then the silent uninstall removes what was installed and nothing else
# (the user's printer list and a file of the user's in the folder stay).
# Usage: installer-over-wine.sh WINE_RUNNER INSTALLER WINEPREFIX
# Exit 77 (skipped) when the installer has not been made (target windows_installer).
set -euo pipefail
runner=$(realpath "$1") installer=$(realpath -m "$2") prefix=$(realpath -m "$3")
if [ ! -f "$installer" ]; then
  echo "no installer at $installer: cmake --build BUILD --target windows_installer makes it"
  exit 77
fi
# Wine quotes an argument with blanks, and NSIS takes /D= and _?= only unquoted: a folder
# without blanks.
win_dir='C:\PPUInstallerTest'
dir="$prefix/drive_c/PPUInstallerTest"
menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Portable Printer Utility"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\PortablePrinterUtility'
rm -rf "$dir"
trap 'rm -rf "$dir"' EXIT

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
wine_run() { WINEDEBUG=-all bash "$runner" "$@"; }

# NSIS takes the folder as the last argument, unquoted.
wine_run "$installer" /S "/D=$win_dir" || fail "the installer exited $?"

for f in PortablePrinterUtility.exe printer-cli.exe ppu-pictures.dll Uninstall.exe qt.conf \
  Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll \
  platforms/qwindows.dll translations/qt_ja.qm translations/qtbase_zh_CN.qm icons/icon.ico \
  files/UtilityForMobileLanguage.ini files/PrinterTypeList_Mobile.ini files/CompanyPrinterList_Mobile.txt; do
  [ -f "$dir/$f" ] || fail "the installation lacks $f"
done
[ -f "$menu/Portable Printer Utility.lnk" ] || fail "no start-menu entry"
wine_run reg query "$key" >/dev/null 2>&1 || fail "no uninstall entry in the registry"

# The installed printer-cli runs on the installation's own DLLs and data.
if out=$(cd "$dir" && wine_run ./printer-cli.exe models 2>&1); then
  grep -q '^Egret E4' <<<"$out" || fail "the installed printer-cli lists no catalogue: $out"
else
  fail "the installed printer-cli failed: $out"
fi
out=$(cd "$dir" && wine_run ./printer-cli.exe where 2>&1) || fail "printer-cli where failed: $out"
grep -qF 'PPUInstallerTest\files' <<<"$out" || fail "the installed printer-cli does not read its data beside it: $out"

# What the user put there stays through the uninstall.
printf 'My Printer|USB|USB\r\n' >"$dir/files/PrinterList.txt"
echo "notes" >"$dir/notes.txt"
# _?= runs the uninstaller in place and waits for it (it cannot remove itself then).
wine_run "$dir/Uninstall.exe" /S "_?=$win_dir" || fail "the uninstaller exited $?"
for f in PortablePrinterUtility.exe printer-cli.exe Qt6Core.dll qt.conf platforms translations icons \
  files/UtilityForMobileLanguage.ini; do
  [ ! -e "$dir/$f" ] || fail "the uninstall left $f"
done
[ -f "$dir/files/PrinterList.txt" ] || fail "the uninstall removed the user's printer list"
[ -f "$dir/notes.txt" ] || fail "the uninstall removed a file it did not install"
[ ! -e "$menu" ] || fail "the uninstall left the start-menu folder"
if wine_run reg query "$key" >/dev/null 2>&1; then
  fail "the uninstall left its registry entry"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installer over Wine: every check passed"
