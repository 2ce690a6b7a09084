#!/usr/bin/env bash
# The installation as the Debian package lays it out: `cmake --install` of the built
# programs into a temporary root (DESTDIR, prefix /usr), then the installed programs
# started as a user whose home lies in the test's folder. They must find the data in
# the share folder and keep the printer list in the user's configuration folder. The
# Debian package made from the same build must pass lintian, and two demos started at
# once must each show their own virtual printers and leave the users' lists alone.
# Every program the test starts carries a mark in its environment; one still running
# at the end fails the test (and is ended).
#
#   install-test.sh BUILD_DIR APP_ID UDEV_RULE MODULE_DIR
set -euo pipefail

BUILD_DIR=$(cd "$1" && pwd)
APP_ID=$2
UDEV_RULE=$3
MODULE_DIR=$4 # the picture module's folder below the prefix

WORK=$(mktemp -d)
MARK="PPU_PACKAGE_TEST=$WORK"

# The processes of this user whose environment carries the test's mark.
marked_processes() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [ "$pid" = "$$" ] && continue
    if { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qxF "$MARK"; then
      echo "$pid"
    fi
  done
}

# Ends a process: TERM, then KILL after five seconds.
end_process() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  local pid
  for pid in $(marked_processes); do
    kill -KILL "$pid" 2>/dev/null || true
  done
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
  "lib/udev/rules.d/$UDEV_RULE" share/bash-completion/completions/printer-cli \
  "$MODULE_DIR/ppu-pictures.so" \
  share/doc/portable-printer-utility/copyright share/doc/portable-printer-utility/changelog.Debian.gz; do
  [ -f "$USR/$path" ] || fail "$path is not installed"
done
for program in PortablePrinterUtility printer-cli virtual-printer ppu-demo; do
  [ -x "$USR/bin/$program" ] || fail "bin/$program is not executable"
  # The manual page, made from the program's --help.
  page=$USR/share/man/man1/$program.1.gz
  if [ -f "$page" ]; then
    zcat "$page" | grep -qF -- '\-\-help' || fail "the manual page of $program does not show its options"
  else
    fail "$program has no manual page"
  fi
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
appstreamcli validate --pedantic --no-net "$USR/share/metainfo/$APP_ID.metainfo.xml" >"$WORK/appstream.log" 2>&1 ||
  { cat "$WORK/appstream.log" >&2; fail "appstreamcli validate"; }
# A pedantic remark is no failure for appstreamcli; none is wanted either.
grep -E '^[EWIP]: ' "$WORK/appstream.log" >&2 && fail "appstreamcli has remarks on the metadata"
grep -q "^Exec=PortablePrinterUtility" "$USR/share/applications/$APP_ID.desktop" ||
  fail "the menu entry does not start PortablePrinterUtility"

# 3. The Debian package, made by cpack from the same build, passes lintian and
#    declares the Debian package of every library the programs load. Each library is
#    looked up under the names dpkg may know it by (merged /usr), all in one dpkg
#    query, since every query reads the whole package database.
PACKAGE_DIR=$WORK/package
if cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$PACKAGE_DIR" >"$WORK/cpack.log" 2>&1; then
  DEB=$(ls "$PACKAGE_DIR"/*.deb)
else
  cat "$WORK/cpack.log" >&2
  fail "cpack made no package"
  DEB=
fi
if [ -n "$DEB" ]; then
  # Errors and warnings fail; the informational and pedantic remarks are shown.
  if ! lintian --display-info --pedantic --fail-on error,warning \
    "$DEB" >"$WORK/lintian.log" 2>"$WORK/lintian.err"; then
    fail "lintian: $(cat "$WORK/lintian.log" "$WORK/lintian.err")"
  elif [ -s "$WORK/lintian.log" ]; then
    sed 's/^/lintian remark: /' "$WORK/lintian.log"
  fi
  DEPENDS=$(dpkg-deb -f "$DEB" Depends)
  RECOMMENDS=$(dpkg-deb -f "$DEB" Recommends)
  [ "$RECOMMENDS" = fonts-noto-cjk ] || fail "the package recommends '$RECOMMENDS', not the CJK font alone"
  case ", $DEPENDS," in
    *fonts-noto-cjk*) fail "the package depends on the CJK font: $DEPENDS" ;;
  esac
  # The declared package names, each once.
  mapfile -t DECLARED < <(printf '%s\n' "$DEPENDS" | tr ',|' '\n\n' | sed 's/(.*)//; s/[[:space:]]//g' | grep .)
  duplicates=$(printf '%s\n' "${DECLARED[@]}" | sort | uniq -d)
  [ -z "$duplicates" ] || fail "the package declares twice: $duplicates"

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
    owner=${line%%:*}
    OWNER["${line#*: }"]=${owner%%:*}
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
    elif ! printf '%s\n' "${DECLARED[@]}" | grep -qx "$owner"; then
      fail "$program loads $needed from $owner, which the package does not declare ($DEPENDS)"
    fi
  done
fi

# 4. printer-cli of the installed copy, run by a user: data from the share folder,
#    the list in the user's configuration folder ($XDG_CONFIG_HOME when set).
USER_HOME=$WORK/home
mkdir -p "$USER_HOME"
# A program as that user: env runs it in its own place (exec), so that a program
# started in the background is the process of $!.
as_user() {
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u PPU_PRINTER_LIST HOME="$USER_HOME" QT_QPA_PLATFORM=offscreen \
    "$MARK" "$@"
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
xdg_where=$(env HOME="$USER_HOME" XDG_CONFIG_HOME="$WORK/config" "$MARK" "$USR/bin/printer-cli" where)
printf '%s\n' "$xdg_where" | grep -qxF "list	$WORK/config/portable-printer-utility/PrinterList.txt" ||
  fail "printer-cli does not follow XDG_CONFIG_HOME: $xdg_where"

# 5. The installed utility on its first run writes the first-run entry into the
#    user's list, and nothing into the installation.
touch "$WORK/started"
LIST=$USER_HOME/.config/portable-printer-utility/PrinterList.txt
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u PPU_PRINTER_LIST HOME="$USER_HOME" QT_QPA_PLATFORM=offscreen \
  "$MARK" "$USR/bin/PortablePrinterUtility" -EN >"$WORK/gui.log" 2>&1 &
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
kill -0 "$GUI_PID" 2>/dev/null || { cat "$WORK/gui.log" >&2; fail "the installed utility ended by itself"; }
end_process "$GUI_PID"
written=$(find "$ROOT" -newer "$WORK/started" -type f)
[ -z "$written" ] || fail "the utility wrote into the installation: $written"

# 6. An installation over it (as an upgrade does) leaves the user's list alone.
printf 'Egret E4|NET|NET,127.0.0.1:9100\r\n' >"$LIST"
DESTDIR=$ROOT cmake --install "$BUILD_DIR" --prefix /usr >/dev/null 2>&1 || fail "second cmake --install"
as_user "$USR/bin/printer-cli" printers | grep -qx "Egret E4	NET	NET,127.0.0.1:9100" ||
  fail "the user's list changed after installing again"

# 6b. Without any font of its language's characters the utility says which font is
#     missing (a font configuration that knows the Latin fonts alone).
FONT_DIR=$WORK/fonts
mkdir -p "$FONT_DIR/home"
cat >"$FONT_DIR/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>$FONT_DIR/cache</cachedir>
</fontconfig>
EOF
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u PPU_PRINTER_LIST HOME="$FONT_DIR/home" QT_QPA_PLATFORM=offscreen \
  FONTCONFIG_FILE="$FONT_DIR/fonts.conf" "$MARK" "$USR/bin/PortablePrinterUtility" -CN >"$WORK/font.log" 2>&1 &
FONT_PID=$!
for _ in $(seq 300); do
  grep -q "fonts-noto-cjk" "$WORK/font.log" && break
  kill -0 "$FONT_PID" 2>/dev/null || break
  sleep 0.1
done
grep -q "Install Noto Sans CJK SC (Debian package fonts-noto-cjk)" "$WORK/font.log" ||
  fail "the utility without a Chinese font does not name the missing font: $(cat "$WORK/font.log")"
end_process "$FONT_PID"

# 7. Two demos at once, of two users who started the utility from the menu before
#    (their lists exist): each shows its own eleven virtual printers on free ports,
#    from a list of its own in the user's data folder, and prints the live view's
#    address; the users' own lists stay as they were, byte for byte.
as_user "$USR/bin/ppu-demo" --help | grep -q "^Usage: ppu-demo" || fail "ppu-demo --help shows no usage"
OTHER_HOME=$WORK/other
mkdir -p "$OTHER_HOME/.config/portable-printer-utility"
OTHER_LIST=$OTHER_HOME/.config/portable-printer-utility/PrinterList.txt
printf 'Crane C3|NET|NET,127.0.0.1:9109\r\nPlover P58|USB|USB\r\n' >"$OTHER_LIST"
cp "$LIST" "$WORK/first-list.before"
cp "$OTHER_LIST" "$WORK/other-list.before"
VIRTUAL_PRINTERS="Plover P58,Ibis I58,Dove D80,Wren W58,Finch F58,Quail Q80,Robin R58,Gull G80,Crane C3,Egret E4,Kite Z4"
declare -A DEMO_HOME=([first]=$USER_HOME [other]=$OTHER_HOME) DEMO_PID DEMO_LIST
for who in first other; do
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u PPU_PRINTER_LIST -u PPU_VPRINTER_DIR -u PPU_VPRINTER_BASE_PORT \
    -u PPU_VPRINTER_HTTP_PORT HOME="${DEMO_HOME[$who]}" QT_QPA_PLATFORM=offscreen "$MARK" \
    "$USR/bin/ppu-demo" -EN >"$WORK/demo-$who.log" 2>&1 &
  DEMO_PID[$who]=$!
done
for who in first other; do
  log=$WORK/demo-$who.log
  for _ in $(seq 300); do
    grep -qs ', listed in ' "$log" && break
    kill -0 "${DEMO_PID[$who]}" 2>/dev/null || break
    sleep 0.1
  done
  DEMO_LIST[$who]=$(sed -n 's/.*, listed in //p' "$log")
  expected=${DEMO_HOME[$who]}/.local/share/portable-printer-utility/virtual-printers/PrinterList.txt
  if [ "${DEMO_LIST[$who]}" != "$expected" ]; then
    fail "the $who demo's list is '${DEMO_LIST[$who]}', not $expected: $(cat "$log")"
    DEMO_LIST[$who]=
    continue
  fi
  names=$(cut -d'|' -f1 "$expected" | paste -sd,)
  [ "$names" = "$VIRTUAL_PRINTERS" ] || fail "the $who demo lists: $names"
  # The utility runs on the demo's list.
  utility=
  for _ in $(seq 100); do
    for child in $(pgrep -P "${DEMO_PID[$who]}"); do
      [ "$(readlink "/proc/$child/exe")" = "$USR/bin/PortablePrinterUtility" ] && utility=$child
    done
    [ -n "$utility" ] && break
    sleep 0.1
  done
  if [ -z "$utility" ]; then
    fail "the $who demo started no utility: $(cat "$log")"
  else
    tr '\0' '\n' <"/proc/$utility/cmdline" | grep -qxF "$expected" ||
      fail "the $who demo's utility runs without its list: $(tr '\0' ' ' <"/proc/$utility/cmdline")"
  fi
  # The live view answers at the address printed.
  url=$(sed -n 's/.*live view of the virtual printers: //p' "$log")
  python3 -c 'import sys, urllib.request; sys.exit(urllib.request.urlopen(sys.argv[1], timeout=10).status != 200)' \
    "$url" 2>/dev/null || fail "the $who demo's live view does not answer at '$url'"
done

# The words bash completion offers for a command line of printer-cli (the word being
# completed last), sorted, on one line.
offered_words() {
  as_user bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _printer_cli
    printf "%s\n" "${COMPREPLY[@]}"' _ "$USR/share/bash-completion/completions/printer-cli" \
    "$USR/bin/printer-cli" "$@" | sort | paste -sd' '
}
ports() { sed -n 's/.*NET,127\.0\.0\.1:\([0-9]*\)\r$/\1/p' "$1" | sort; }
pictures() { find "$1/.local/share/portable-printer-utility/virtual-printers/Plover" -name '*.png' | wc -l; }
if [ -n "${DEMO_LIST[first]}" ] && [ -n "${DEMO_LIST[other]}" ]; then
  [ "$(ports "${DEMO_LIST[first]}" | wc -l)" -eq 11 ] || fail "the first demo's list: $(cat -A "${DEMO_LIST[first]}")"
  shared=$(comm -12 <(ports "${DEMO_LIST[first]}") <(ports "${DEMO_LIST[other]}"))
  [ -z "$shared" ] || fail "the two demos share the ports $shared"
  # A job sent through the first demo's list (named by PPU_PRINTER_LIST) is printed
  # by the first demo's printer alone.
  before_first=$(pictures "$USER_HOME")
  before_other=$(pictures "$OTHER_HOME")
  as_user env PPU_PRINTER_LIST="${DEMO_LIST[first]}" "$USR/bin/printer-cli" --printer "Plover P58" config-page \
    >"$WORK/config-page.log" 2>&1 ||
    fail "the configuration page through the first demo's list: $(cat "$WORK/config-page.log")"
  for _ in $(seq 100); do
    [ "$(pictures "$USER_HOME")" -gt "$before_first" ] && break
    sleep 0.1
  done
  [ "$(pictures "$USER_HOME")" -gt "$before_first" ] || fail "the first demo's Plover printed no picture"
  [ "$(pictures "$OTHER_HOME")" -eq "$before_other" ] || fail "the other user's Plover printed the first's job"
  # The installed printer-cli reads pictures through the installed picture module.
  { printf 'P1\n8 8\n'; for _ in $(seq 8); do printf '1 0 1 0 1 0 1 0\n'; done; } >"$WORK/logo.pbm"
  as_user env PPU_PRINTER_LIST="${DEMO_LIST[first]}" "$USR/bin/printer-cli" --printer "Plover P58" images \
    "$WORK/logo.pbm" >"$WORK/images.log" 2>&1 ||
    fail "the installed printer-cli stores no image: $(cat "$WORK/images.log")"

  # 8. printer-cli's completion offers commands, options, values and the settings of
  #    the selected printer.
  #    The words of a line are separated by ";", the last one is being completed.
  while IFS='|' read -r words expected; do
    IFS=';' read -r -a line <<<"$words"
    [[ $words == *";" ]] && line+=("")
    offered=$(offered_words "${line[@]}")
    [ "$offered" = "$expected" ] || fail "completing 'printer-cli $words': '$offered', expected '$expected'"
  done <<CASES
fi|files firmware-request
files;|delete download list run space
--lang;|CN EN JP TW
--json;pa|param
files;list;--|--dram --help
--list;${DEMO_LIST[first]};--printer;'Plover P58';param;set;txtBT|txtBTName= txtBTPWD=
CASES
fi
for who in first other; do
  end_process "${DEMO_PID[$who]}"
done
cmp -s "$LIST" "$WORK/first-list.before" || fail "the demo changed the first user's list: $(cat -A "$LIST")"
cmp -s "$OTHER_LIST" "$WORK/other-list.before" ||
  fail "the demo changed the other user's list: $(cat -A "$OTHER_LIST")"

# 9. Nothing the test started is still running.
left=$(marked_processes)
if [ -n "$left" ]; then
  for pid in $left; do
    fail "still running: $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
  done
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installation checks passed"
