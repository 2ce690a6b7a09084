#!/usr/bin/env bash
# The installation as the Debian package lays it out: `cmake --install` of the built
# programs into a temporary root (DESTDIR, prefix /usr), then the installed programs
# started as a user whose home lies in the test's folder. They must find the data in
# the share folder and keep the printer list in the user's configuration folder.
#
#   install-test.sh BUILD_DIR APP_ID UDEV_RULE "DEPENDS;..."
set -euo pipefail

BUILD_DIR=$1
APP_ID=$2
UDEV_RULE=$3
IFS=';' read -r -a DEPENDS <<<"$4"

WORK=$(mktemp -d)
GUI_PID=
cleanup() {
  if [ -n "$GUI_PID" ]; then
    kill "$GUI_PID" 2>/dev/null || true
    wait "$GUI_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

ROOT=$WORK/root
DESTDIR=$ROOT cmake --install "$BUILD_DIR" --prefix /usr >"$WORK/install.log" 2>&1 ||
  { cat "$WORK/install.log" >&2; echo "FAILED: cmake --install" >&2; exit 1; }
USR=$ROOT/usr
SHARE=$USR/share/portable-printer-utility

# 1. Every installed piece is where the desktop and the programs look for it.
for path in \
  bin/PortablePrinterUtility bin/printer-cli bin/virtual-printer bin/ppu-demo \
  share/portable-printer-utility/files/UtilityForMobileLanguage.ini \
  share/portable-printer-utility/files/PrinterTypeList_Mobile.ini \
  share/portable-printer-utility/files/PrinterMap.ini \
  share/portable-printer-utility/files/ProtocolType.ini \
  share/portable-printer-utility/files/CompanyPrinterList_Mobile.txt \
  share/portable-printer-utility/icons/icon.ico \
  "share/applications/$APP_ID.desktop" "share/metainfo/$APP_ID.metainfo.xml" \
  "lib/udev/rules.d/$UDEV_RULE"; do
  [ -f "$USR/$path" ] || fail "$path is not installed"
done
for program in PortablePrinterUtility printer-cli virtual-printer ppu-demo; do
  [ -x "$USR/bin/$program" ] || fail "bin/$program is not executable"
done
# A printer list belongs to its user, never to the installation.
[ ! -e "$SHARE/files/PrinterList.txt" ] || fail "the installation delivers a printer list"
for size in 16 22 24 32 48 64 128 256; do
  icon=$USR/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png
  measured=$(identify -format '%m %wx%h' "$icon" 2>/dev/null || true)
  [ "$measured" = "PNG ${size}x${size}" ] || fail "icon ${size}x${size}: found '${measured:-nothing}'"
done

# 2. The menu entry and the AppStream metadata pass their validators.
desktop-file-validate "$USR/share/applications/$APP_ID.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$USR/share/metainfo/$APP_ID.metainfo.xml" >"$WORK/appstream.log" 2>&1 ||
  { cat "$WORK/appstream.log" >&2; fail "appstreamcli validate"; }
grep -q "^Exec=PortablePrinterUtility" "$USR/share/applications/$APP_ID.desktop" ||
  fail "the menu entry does not start PortablePrinterUtility"

# 3. The package declares the Debian package of every library the programs load.
#    Each library is looked up under the names dpkg may know it by (merged /usr),
#    all in one dpkg query, since every query reads the whole package database.
declare -A LOADS # "program needed" -> the library's path
candidates=()
for program in PortablePrinterUtility printer-cli virtual-printer; do
  binary=$USR/bin/$program
  for needed in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    # "lib => /path (address)", or "/path (address)" for the program loader.
    path=$(ldd "$binary" | awk -v lib="$needed" '$1 == lib && $2 == "=>" { print $3 }
      $1 ~ "/" && $2 != "=>" { n = split($1, part, "/"); if (part[n] == lib) print $1 }')
    [ -n "$path" ] || { fail "$program: $needed is not found"; continue; }
    LOADS["$program $needed"]=$path
    candidates+=("$path" "/usr$path" "${path#/usr}" "$(readlink -f "$path")")
  done
done
declare -A OWNER # path -> package
while IFS= read -r line; do
  case $line in
    diversion* | *", "*) continue ;;
  esac
  OWNER["${line#*: }"]=${line%%:*}
done < <(dpkg -S "${candidates[@]}" 2>/dev/null)
for key in "${!LOADS[@]}"; do
  program=${key% *}
  needed=${key#* }
  path=${LOADS[$key]}
  owner=
  for candidate in "$path" "/usr$path" "${path#/usr}" "$(readlink -f "$path")"; do
    owner=${OWNER[$candidate]:-} && [ -n "$owner" ] && break
  done
  if [ -z "$owner" ]; then
    fail "$program: no Debian package holds $path"
  elif ! printf '%s\n' "${DEPENDS[@]}" | grep -qx "$owner"; then
    fail "$program loads $needed from $owner, which the package does not declare"
  fi
done

# 4. printer-cli of the installed copy, run by a user: data from the share folder,
#    the list in the user's configuration folder ($XDG_CONFIG_HOME when set).
USER_HOME=$WORK/home
mkdir -p "$USER_HOME"
as_user() {
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$USER_HOME" QT_QPA_PLATFORM=offscreen "$@"
}
where=$(as_user "$USR/bin/printer-cli" where) || fail "printer-cli where"
expect_line() {
  printf '%s\n' "$where" | grep -qxF "$1" || fail "printer-cli where does not say '$1' but: $where"
}
expect_line "data	$SHARE/files/"
expect_line "list	$USER_HOME/.config/portable-printer-utility/PrinterList.txt"
expect_line "user-data	$USER_HOME/.local/share/portable-printer-utility/"
first=$(head -n 1 "$SHARE/files/CompanyPrinterList_Mobile.txt" | tr -d '\r')
as_user "$USR/bin/printer-cli" models | grep -q "^$first	" || fail "printer-cli finds no catalogue"
xdg_where=$(env HOME="$USER_HOME" XDG_CONFIG_HOME="$WORK/config" "$USR/bin/printer-cli" where)
printf '%s\n' "$xdg_where" | grep -qxF "list	$WORK/config/portable-printer-utility/PrinterList.txt" ||
  fail "printer-cli does not follow XDG_CONFIG_HOME: $xdg_where"

# 5. The installed utility on its first run writes the first-run entry into the
#    user's list, and nothing into the installation.
touch "$WORK/started"
LIST=$USER_HOME/.config/portable-printer-utility/PrinterList.txt
as_user "$USR/bin/PortablePrinterUtility" -EN >"$WORK/gui.log" 2>&1 &
GUI_PID=$!
for _ in $(seq 300); do
  [ -s "$LIST" ] && break
  kill -0 "$GUI_PID" 2>/dev/null || break
  sleep 0.1
done
if [ -s "$LIST" ]; then
  [ "$(cat "$LIST")" = "$first|USB|USB"$'\r' ] || fail "first-run list holds: $(cat -A "$LIST")"
else
  cat "$WORK/gui.log" >&2
  fail "the installed utility wrote no printer list to $LIST"
fi
kill "$GUI_PID" 2>/dev/null || true
wait "$GUI_PID" 2>/dev/null || true
GUI_PID=
written=$(find "$ROOT" -newer "$WORK/started" -type f)
[ -z "$written" ] || fail "the utility wrote into the installation: $written"

# 6. An installation over it (as an upgrade does) leaves the user's list alone.
printf 'Egret E4|NET|NET,127.0.0.1:9100\r\n' >"$LIST"
DESTDIR=$ROOT cmake --install "$BUILD_DIR" --prefix /usr >/dev/null 2>&1 || fail "second cmake --install"
as_user "$USR/bin/printer-cli" printers | grep -qx "Egret E4	NET	NET,127.0.0.1:9100" ||
  fail "the user's list changed after installing again"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installation checks passed"
