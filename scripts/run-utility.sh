#!/usr/bin/env bash
# Runs the utility with a virtual printer of every parameter-form family, so that
# every function can be seen working without hardware.
#
#   bash scripts/run-utility.sh [BIN_DIR] [utility arguments, e.g. -EN]
#
# BIN_DIR is the folder of the programs: build/bin for ./ppu run; an installed copy
# (ppu-demo) runs the programs of its own folder. See usage() for the rest.
set -uo pipefail

NAME=$(basename "$0")
[ "$NAME" = run-utility.sh ] && NAME=run-utility

usage() {
  cat <<EOF
Usage: $NAME [-CN|-EN|-TW|-JP] [UTILITY OPTION...]

Starts the Portable Printer Utility with one virtual printer of every parameter-form
family, so that every function can be tried without hardware.

The virtual printers run in one virtual-printer program on free loopback ports. The
demo keeps a printer list of its own, with one entry per virtual printer on the ports
of this run, and starts the utility on it (--list); the user's own printer list is
never read or changed. The printers' settings, printed jobs and state, and the demo's
list lie in the user's data folder (~/.local/share/portable-printer-utility/
virtual-printers, as 'printer-cli where' tells), so the settings survive the next run.
The address of the live web page, which shows every printed job as a picture, is
printed. The virtual printers stop when the utility ends.

Options:
  -CN, -EN, -TW, -JP  the language of the utility's windows
  --help              show this text
Other arguments are passed on to the utility.

Environment:
  PPU_VPRINTER_DIR        the folder of the virtual printers and the demo's list
  PPU_VPRINTER_BASE_PORT  fixed ports from this one on instead of free ports
  PPU_VPRINTER_HTTP_PORT  a fixed port for the live web page

To reach the demo's printers from printer-cli while it runs:
  printer-cli --list DEMO_LIST printers     (the list's path is printed at the start)
EOF
}

for argument in "$@"; do
  if [ "$argument" = --help ]; then
    usage
    exit 0
  fi
done

if [ $# -ge 1 ] && [ -d "$1" ]; then
  BIN_DIR=$(cd "$1" && pwd)
  shift
else
  BIN_DIR=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
fi

VPRINTER="$BIN_DIR/virtual-printer"
UTILITY="$BIN_DIR/PortablePrinterUtility"
CLI="$BIN_DIR/printer-cli"

for program in "$VPRINTER" "$UTILITY" "$CLI"; do
  if [ ! -x "$program" ]; then
    echo "$NAME: $program is missing; build first (./ppu build)" >&2
    exit 1
  fi
done

# The user's data folder, as the utility chooses it.
LOCATIONS=$("$CLI" where) || { echo "$NAME: $CLI cannot tell where the user's data lie" >&2; exit 1; }
USER_DATA=$(printf '%s\n' "$LOCATIONS" | sed -n 's/^user-data\t//p')
WORK_DIR=${PPU_VPRINTER_DIR:-${USER_DATA%/}/virtual-printers}
DEMO_LIST=$WORK_DIR/PrinterList.txt

# Family and the catalogue name its printer list entry carries, in port order.
PRINTERS=(
  "Plover|Plover P58"
  "Ibis|Ibis I58"
  "Dove|Dove D80"
  "Wren|Wren W58"
  "Finch|Finch F58"
  "Quail|Quail Q80"
  "Robin|Robin R58"
  "Gull|Gull G80"
  "Crane|Crane C3"
  "Egret|Egret E4"
  "Kite|Kite Z4"
)

# The virtual printers are the models sold where the system's locale points: in the
# Chinese, Japanese and Korean markets they carry the double-byte font of the code page
# the utility sends text in (PPU_CODEPAGE overrides the locale there as in the utility).
double_byte_set() {
  local locale=${LC_ALL:-${LC_CTYPE:-${LANG:-}}}
  case "${PPU_CODEPAGE:-}" in
    GBK|gbk|936|cp936) echo GBK; return ;;
    Big5|big5|950|cp950) echo Big5; return ;;
    Shift_JIS|shift_jis|932|cp932) echo Shift_JIS; return ;;
    windows-949|949|cp949) echo windows-949; return ;;
    ?*) return ;;
  esac
  case "$locale" in
    zh_CN*|zh_SG*) echo GBK ;;
    zh_TW*|zh_HK*|zh_MO*) echo Big5 ;;
    ja*) echo Shift_JIS ;;
    ko*) echo windows-949 ;;
  esac
}
DOUBLE_BYTE=$(double_byte_set)
DOUBLE_BYTE_ARGS=()
[ -n "$DOUBLE_BYTE" ] && DOUBLE_BYTE_ARGS=(--double-byte "$DOUBLE_BYTE")

# Everything started here ends with the script, however it ends.
STARTED_PIDS=()
stop_started() {
  local pid
  for pid in "${STARTED_PIDS[@]}"; do
    kill -TERM "$pid" 2>/dev/null
  done
  for pid in "${STARTED_PIDS[@]}"; do
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  STARTED_PIDS=()
}
trap stop_started EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

mkdir -p "$WORK_DIR" || { echo "$NAME: cannot create $WORK_DIR" >&2; exit 1; }

# One virtual-printer program serves every family, each on its own port with its own
# folder, and the live view shows them all on one web page. Free ports unless fixed
# ones are asked for: a fixed port could be another user's demo.
ARGS=()
index=0
for entry in "${PRINTERS[@]}"; do
  family=${entry%%|*}
  dir="$WORK_DIR/$family"
  mkdir -p "$dir"
  port=0
  [ -n "${PPU_VPRINTER_BASE_PORT:-}" ] && port=$((PPU_VPRINTER_BASE_PORT + index))
  [ ${#ARGS[@]} -gt 0 ] && ARGS+=(--and)
  ARGS+=(--family "$family" --listen "127.0.0.1:$port" --output-dir "$dir" --state-file "$dir/state.json"
    "${DOUBLE_BYTE_ARGS[@]}")
  index=$((index + 1))
done

LOG="$WORK_DIR/log.txt"
"$VPRINTER" "${ARGS[@]}" --http "127.0.0.1:${PPU_VPRINTER_HTTP_PORT:-0}" >"$LOG" 2>&1 &
STARTED_PIDS+=("$!")
# Wait until the printers say they are ready, or have given up.
for _ in $(seq 300); do
  grep -q '^ready' "$LOG" 2>/dev/null && break
  kill -0 "${STARTED_PIDS[0]}" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^ready' "$LOG" 2>/dev/null; then
  echo "$NAME: the virtual printers did not start:" >&2
  sed 's/^/    /' "$LOG" >&2
  exit 1
fi

# The demo's own list: one network entry per virtual printer, on the ports it took
# ("listening ADDR:PORT", one line per printer in the order they were given).
mapfile -t ADDRESSES < <(sed -n 's/^listening //p' "$LOG")
if [ ${#ADDRESSES[@]} -ne ${#PRINTERS[@]} ]; then
  echo "$NAME: the virtual printers reported ${#ADDRESSES[@]} addresses for ${#PRINTERS[@]} printers:" >&2
  sed 's/^/    /' "$LOG" >&2
  exit 1
fi
{
  for index in "${!PRINTERS[@]}"; do
    printf '%s|NET|NET,%s\r\n' "${PRINTERS[$index]#*|}" "${ADDRESSES[$index]}"
  done
} >"$DEMO_LIST.new" && mv -f "$DEMO_LIST.new" "$DEMO_LIST" ||
  { echo "$NAME: cannot write $DEMO_LIST" >&2; exit 1; }

echo "$NAME: live view of the virtual printers: $(sed -n 's/^http //p' "$LOG" | head -n 1)"
echo "$NAME: virtual printers on ${ADDRESSES[0]} to ${ADDRESSES[${#ADDRESSES[@]} - 1]}, listed in $DEMO_LIST"
echo "$NAME: printed jobs and state in $WORK_DIR"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "$NAME: no display found. On a machine without a screen run: xvfb-run -a $NAME" >&2
fi

# The utility runs in the background, so that a signal to this script reaches the
# trap at once and ends the utility with the printers.
"$UTILITY" --list "$DEMO_LIST" "$@" &
UTILITY_PID=$!
STARTED_PIDS=("$UTILITY_PID" "${STARTED_PIDS[@]}")
wait "$UTILITY_PID"
status=$?
exit $status
