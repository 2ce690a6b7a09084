#!/usr/bin/env bash
# printer-cli of the Windows build, under Wine, against a Linux virtual printer over
# loopback TCP: the connection test, a test text, a parameter change read back, the
# status query, and a refused connection with its exit status and JSON error; the
# printer's own state then shows what arrived.
# Usage: cli-over-wine.sh WINE_RUNNER PRINTER_CLI VIRTUAL_PRINTER
# (WINE_RUNNER runs a program: the build's wine-test.sh; any runner of the same shape
# serves, so the script runs against a Linux printer-cli too.)
set -euo pipefail
runner=$1 cli=$2 printer=$3
source "$(dirname "$0")/printers.sh"

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Runs printer-cli with the arguments after the expected exit status; its standard
# output is left in $work/out.
expect() {
  local want=$1
  shift
  local got=0
  WINEDEBUG=-all bash "$runner" "$cli" "$@" >"$work/out" 2>"$work/err" || got=$?
  if [ "$got" != "$want" ]; then
    fail "printer-cli $* exited $got, not $want"
    sed 's/^/    /' "$work/out" "$work/err" >&2
  fi
}

start_printer ready address listening --listen 0
start_printer refusing refused_address listening --listen 0 --fault refuse
port=${address##*:} refused_port=${refused_address##*:}
ready=(--printer "Plover P58" --port "NET,127.0.0.1:$port")

expect 0 --json "${ready[@]}" test
grep -q '"connected": *true' "$work/out" || fail "test did not report a connection: $(tr -d '\n' <"$work/out")"
expect 0 "${ready[@]}" print-text "PPU printer-cli over Wine"
expect 0 "${ready[@]}" param set txtBTName=WINE1
expect 0 "${ready[@]}" param get
grep -q '^txtBTName = WINE1' "$work/out" || fail "param get does not show the name written: $(grep txtBTName "$work/out")"
expect 0 --json "${ready[@]}" status
grep -q '"ready"' "$work/out" || fail "status did not say ready: $(tr -d '\n' <"$work/out")"
# A printer that refuses the connection: exit 3 and one JSON error object on standard output.
expect 3 --json --printer "Plover P58" --port "NET,127.0.0.1:$refused_port" test
grep -q '"key": *"_Err_OpenPort"' "$work/out" || fail "no JSON error with the open-port key: $(tr -d '\n' <"$work/out")"
# A malformed port is a usage error, before any connection.
expect 2 --printer "Plover P58" --port "NET,127.0.0.1:$port:$port" test

# What the printer received.
dump_state ready 0
grep -q '"bluetoothName":"WINE1"' "$work/ready.json" || fail "the printer's block does not hold the new name"
grep -q 'PPU printer-cli over Wine' "$work/ready.json" || fail "the printer did not print the test text"
grep -q '"statusQueries":[1-9]' "$work/ready.json" || fail "the printer answered no status query"
grep -q '"blockWrites":1,' "$work/ready.json" || fail "the printer's block was not written once"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "printer-cli over Wine: every check passed"
