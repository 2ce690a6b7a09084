#!/usr/bin/env bash
# Runs the utility with a virtual printer of every parameter-form family, so that
# every function can be seen working without hardware.
#
#   bash scripts/run-utility.sh [BIN_DIR] [utility arguments, e.g. -EN]
#
# BIN_DIR is the folder of the programs: build/bin for ./ppu run; an installed copy
# (ppu-demo) runs the programs of its own folder.
# One virtual printer per family listens on a fixed loopback port (9101 on, or from
# PPU_VPRINTER_BASE_PORT), all served by one virtual-printer program whose live web
# page (127.0.0.1:9190, or PPU_VPRINTER_HTTP_PORT) shows their jobs and state. Their
# job pictures and state files are kept in a folder virtual-printers (or
# PPU_VPRINTER_DIR), so their settings survive a restart: beside the programs when
# the utility keeps its printer list there, else in the user's data folder
# (~/.local/share/portable-printer-utility), as `printer-cli where` tells.
# When the utility has no printer list yet, the list is seeded with one entry per
# virtual printer; an existing list is never touched. When the utility ends, the
# virtual printers started here are stopped.
set -uo pipefail

if [ $# -ge 1 ] && [ -d "$1" ]; then
  BIN_DIR=$(cd "$1" && pwd)
  shift
else
  BIN_DIR=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
fi

VPRINTER="$BIN_DIR/virtual-printer"
UTILITY="$BIN_DIR/PortablePrinterUtility"
CLI="$BIN_DIR/printer-cli"
BASE_PORT=${PPU_VPRINTER_BASE_PORT:-9101}

for program in "$VPRINTER" "$UTILITY" "$CLI"; do
  if [ ! -x "$program" ]; then
    echo "run-utility: $program is missing; build first (./ppu build)" >&2
    exit 1
  fi
done

# The printer list and the folder for the virtual printers, as the utility chooses them.
LOCATIONS=$("$CLI" where) || { echo "run-utility: $CLI cannot tell where the printer list lies" >&2; exit 1; }
LIST=$(printf '%s\n' "$LOCATIONS" | sed -n 's/^list\t//p')
USER_DATA=$(printf '%s\n' "$LOCATIONS" | sed -n 's/^user-data\t//p')
WORK_DIR=${PPU_VPRINTER_DIR:-${USER_DATA%/}/virtual-printers}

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

STARTED_PIDS=()
stop_printers() {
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
trap stop_printers EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# True when something already accepts connections on the loopback port.
port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

mkdir -p "$WORK_DIR" || { echo "run-utility: cannot create $WORK_DIR" >&2; exit 1; }

# One virtual-printer program serves every family, each on its own port with its own
# folder, and the live view shows them all on one web page.
ARGS=()
port=$BASE_PORT
for entry in "${PRINTERS[@]}"; do
  family=${entry%%|*}
  name=${entry#*|}
  dir="$WORK_DIR/$family"
  mkdir -p "$dir"
  if port_in_use "$port"; then
    echo "run-utility: port 127.0.0.1:$port is already in use, so no virtual $name is started there." >&2
    echo "             (A virtual printer of an earlier run may still be running; the entry \"$name\" talks to whatever listens there.)" >&2
  else
    [ ${#ARGS[@]} -gt 0 ] && ARGS+=(--and)
    ARGS+=(--family "$family" --listen "127.0.0.1:$port" --output-dir "$dir" --state-file "$dir/state.json" "${DOUBLE_BYTE_ARGS[@]}")
  fi
  port=$((port + 1))
done

LOG="$WORK_DIR/log.txt"
if [ ${#ARGS[@]} -gt 0 ]; then
  HTTP_PORT=${PPU_VPRINTER_HTTP_PORT:-9190}
  if port_in_use "$HTTP_PORT"; then
    echo "run-utility: port 127.0.0.1:$HTTP_PORT is in use; the live view takes a free port instead." >&2
    HTTP_PORT=0
  fi
  "$VPRINTER" "${ARGS[@]}" --http "127.0.0.1:$HTTP_PORT" >"$LOG" 2>&1 &
  pid=$!
  STARTED_PIDS+=("$pid")
  # Wait until the printers say they are ready, or have given up.
  for _ in $(seq 100); do
    grep -q '^ready' "$LOG" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q '^ready' "$LOG" 2>/dev/null; then
    echo "run-utility: the virtual printers did not start:" >&2
    sed 's/^/             /' "$LOG" >&2
  else
    url=$(sed -n 's/^http //p' "$LOG" | head -n 1)
    echo "run-utility: live view of the virtual printers: $url"
  fi
fi

# Seed the printer list on first run only: one network entry per virtual printer.
if [ ! -e "$LIST" ] || ! grep -q '[^[:space:]]' "$LIST" 2>/dev/null; then
  port=$BASE_PORT
  mkdir -p "$(dirname "$LIST")"
  : >"$LIST" || { echo "run-utility: cannot write $LIST" >&2; exit 1; }
  for entry in "${PRINTERS[@]}"; do
    printf '%s|NET|NET,127.0.0.1:%s\r\n' "${entry#*|}" "$port" >>"$LIST"
    port=$((port + 1))
  done
  echo "run-utility: printer list created with the virtual printers: $LIST"
fi

echo "run-utility: virtual printers on 127.0.0.1:$BASE_PORT-$((BASE_PORT + ${#PRINTERS[@]} - 1)); printed jobs and state in $WORK_DIR"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run-utility: no display found. On a machine without a screen run: xvfb-run -a ./ppu run" >&2
fi

"$UTILITY" "$@"
status=$?
stop_printers
exit $status
