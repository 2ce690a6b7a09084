# Sourced by the Wine harnesses of this folder: Linux virtual printers that a test starts
# and that end with it. Expects $printer (the virtual-printer program).
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

# start_printer NAME VAR FIELD [OPTION...]: starts a Plover virtual printer named NAME
# with the options (its state file is $work/NAME.json, its output $work/NAME.out), waits
# at most 10 s for it to be ready and sets the variable VAR to what it printed after FIELD
# ("pty": the terminal's path; "listening": ADDRESS:PORT).
start_printer() {
  local name=$1 var=$2 field=$3 found=
  shift 3
  "$printer" --family Plover --state-file "$work/$name.json" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
  for _ in $(seq 100); do
    grep -q '^ready' "$work/$name.out" && found=$(sed -n "s/^$field //p" "$work/$name.out" | head -n1)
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

# dump_state NAME INDEX: the state file of the printer NAME (INDEX: its place in pids),
# written fresh: the printer says "state PATH" once it has written it.
dump_state() {
  local before
  before=$(grep -c '^state ' "$work/$1.out" || true)
  kill -USR1 "${pids[$2]}"
  for _ in $(seq 50); do
    [ "$(grep -c '^state ' "$work/$1.out" || true)" -gt "$before" ] && return 0
    sleep 0.1
  done
  echo "the virtual printer $1 wrote no state" >&2
  return 1
}
