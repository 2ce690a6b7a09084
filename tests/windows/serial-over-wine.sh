#!/usr/bin/env bash
# The Windows serial port over Wine against a Linux virtual printer: starts the
# virtual printer on a pseudo-terminal, maps a COM port of the Wine prefix to it (a
# symbolic link in dosdevices/), runs the Windows test program there and checks in the
# printer's state that the text and the status query arrived.
# Usage: serial-over-wine.sh WINE_RUNNER TEST_PROGRAM VIRTUAL_PRINTER WINEPREFIX
set -euo pipefail
runner=$1 program=$2 printer=$3 prefix=$4
com=${PPU_TEST_COM_PORT:-COM7}
work=$(mktemp -d)
printer_pid=
cleanup() {
  [ -n "$printer_pid" ] && kill "$printer_pid" 2>/dev/null && wait "$printer_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$printer" --family Plover --pty --state-file "$work/state.json" >"$work/printer.out" 2>"$work/printer.err" &
printer_pid=$!
pty=
for _ in $(seq 100); do # at most 10 s for the printer to come up
  pty=$(sed -n 's/^pty //p' "$work/printer.out")
  [ -n "$pty" ] && grep -q '^ready' "$work/printer.out" && break
  sleep 0.1
done
if [ -z "$pty" ]; then
  echo "the virtual printer served no pseudo-terminal" >&2
  cat "$work/printer.err" >&2
  exit 1
fi

# One run at a time maps the COM port of the shared prefix.
mkdir -p "$prefix/dosdevices"
exec 9>"$prefix/.serial-test.lock"
flock -w 300 9
link="$prefix/dosdevices/${com,,}"
ln -sfn "$pty" "$link"
status=0
PPU_TEST_COM_PORT=$com WINEDEBUG=-all bash "$runner" "$program" || status=$?
rm -f "$link"

kill -USR1 "$printer_pid"
for _ in $(seq 50); do
  grep -q '^state ' "$work/printer.out" && break
  sleep 0.1
done
if ! grep -q 'PPU serial over Wine' "$work/state.json"; then
  echo "the virtual printer did not receive the test text" >&2
  status=1
fi
if ! grep -q '"statusQueries":1' "$work/state.json"; then
  echo "the virtual printer did not answer one status query" >&2
  status=1
fi
exit "$status"
