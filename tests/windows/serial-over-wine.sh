#!/usr/bin/env bash
# The Windows serial and parallel ports over Wine against Linux virtual printers:
# starts two virtual printers on pseudo-terminals, maps a COM and an LPT port of the
# Wine prefix to them (symbolic links in dosdevices/), runs the Windows test program
# there and checks in the printers' states that the texts and the status query arrived.
# Usage: serial-over-wine.sh WINE_RUNNER TEST_PROGRAM VIRTUAL_PRINTER WINEPREFIX
set -euo pipefail
runner=$1 program=$2 printer=$3 prefix=$4
com=${PPU_TEST_COM_PORT:-COM7}
lpt=${PPU_TEST_LPT_PORT:-LPT1}
source "$(dirname "$0")/printers.sh"

# A new prefix is set up before any port is mapped: Wine's first start looks at the
# ports of dosdevices/ and would wait on the printers' terminals.
if [ ! -f "$prefix/.ppu-ready" ]; then
  WINEDEBUG=-all bash "$runner" cmd.exe /c exit >/dev/null 2>&1 || true
fi
# One run at a time maps the ports of the shared prefix.
mkdir -p "$prefix/dosdevices"
exec 9>"$prefix/.serial-test.lock"
flock -w 300 9
start_printer serial serial_pty pty --pty
start_printer parallel parallel_pty pty --pty
ln -sfn "$serial_pty" "$prefix/dosdevices/${com,,}"
ln -sfn "$parallel_pty" "$prefix/dosdevices/${lpt,,}"
status=0
PPU_TEST_COM_PORT=$com PPU_TEST_LPT_PORT=$lpt WINEDEBUG=-all bash "$runner" "$program" || status=$?
rm -f "$prefix/dosdevices/${com,,}" "$prefix/dosdevices/${lpt,,}"

dump_state serial 0
dump_state parallel 1
if ! grep -q 'PPU serial over Wine' "$work/serial.json"; then
  echo "the serial printer did not receive the test text" >&2
  status=1
fi
if ! grep -q '"statusQueries":1' "$work/serial.json"; then
  echo "the serial printer did not answer one status query" >&2
  status=1
fi
if ! grep -q 'PPU parallel over Wine' "$work/parallel.json"; then
  echo "the parallel printer did not receive the test text" >&2
  status=1
fi
exit "$status"
