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
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a virtual printer named $1 (further arguments are its options); sets the
# variable named $2 to its TCP port.
start_printer() {
  local name=$1 var=$2 found=
  shift 2
  "$printer" --family Plover --listen 0 --state-file "$work/$name.json" "$@" \
    >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
  for _ in $(seq 100); do # at most 10 s for the printer to come up
    grep -q '^ready' "$work/$name.out" && found=$(sed -n 's/^listening .*:\([0-9]*\)$/\1/p' "$work/$name.out")
    [ -n "$found" ] && break
    sleep 0.1
  done
  if [ -z "$found" ]; then
    echo "the virtual printer $name did not come up" >&2
    cat "$work/$name.err" >&2
    return 1
  fi
  printf -v "$var" '%s' "$found"
}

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

start_printer ready port
start_printer refusing refused_port --fault refuse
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
kill -USR1 "${pids[0]}"
for _ in $(seq 50); do
  grep -q '^state ' "$work/ready.out" && break
  sleep 0.1
done
grep -q '"bluetoothName":"WINE1"' "$work/ready.json" || fail "the printer's block does not hold the new name"
grep -q 'PPU printer-cli over Wine' "$work/ready.json" || fail "the printer did not print the test text"
grep -q '"statusQueries":[1-9]' "$work/ready.json" || fail "the printer answered no status query"
grep -q '"blockWrites":1,' "$work/ready.json" || fail "the printer's block was not written once"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "printer-cli over Wine: every check passed"
