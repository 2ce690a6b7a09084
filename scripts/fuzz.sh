#!/usr/bin/env bash
# Runs the fuzz targets of a sanitizer build (scripts/sanitize.sh makes one).
#   scripts/fuzz.sh BUILD_DIR --seconds S [TARGET...]   each target for S seconds
#   scripts/fuzz.sh BUILD_DIR --runs N [TARGET...]      each target for N executions
#   --seed N before the targets: the mutations of every target start from seed N, so a
#   run can be repeated (without it each run explores on its own)
# Targets are the programs in BUILD_DIR/fuzz (all of them when none is named). Each
# starts from its seeds in fuzz/corpus/TARGET, which it does not change: what it adds
# goes to a folder of the run. A finding is kept in BUILD_DIR/fuzz-findings and ends
# the script with an error. One line per target: executions, time, coverage.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build folder}
shift
limit=(-max_total_time=30)
case "${1:-}" in
  --seconds) limit=(-max_total_time="$2"); shift 2 ;;
  --runs) limit=(-runs="$2"); shift 2 ;;
esac
seed=()
if [ "${1:-}" = --seed ]; then
  seed=(-seed="$2"); shift 2
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(find "$build/fuzz" -maxdepth 1 -type f -name 'fuzz-*' -perm -u+x -printf '%f\n' | sort)
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/fuzz" >&2; exit 1; }

source scripts/sanitizer-env.sh
findings="$build/fuzz-findings"
mkdir -p "$findings"
# FUZZ_WORK=DIR keeps what the runs add, in DIR/TARGET (scripts/fold-corpus.sh folds it into
# the seeds); without it the run's folder goes when the script ends.
if [ -n "${FUZZ_WORK:-}" ]; then
  work=$FUZZ_WORK
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

# Targets run side by side, FUZZ_JOBS at a time (the machine's cores when not given);
# each writes its own log, and the lines come out in the targets' order.
fuzz_one() {
  local target=$1 seeds log dict
  seeds="fuzz/corpus/${target#fuzz-}"
  mkdir -p "$work/$target"
  local options=("${limit[@]}" "${seed[@]}" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1
                 -artifact_prefix="$findings/$target-")
  dict="fuzz/dict/${target#fuzz-}.dict"
  [ -f "$dict" ] && options+=(-dict="$dict")
  log="$work/$target.log"
  if "$build/fuzz/$target" "${options[@]}" "$work/$target" "$seeds" >"$log" 2>&1; then
    echo clean >"$work/$target.result"
  elif grep -q 'libFuzzer: run interrupted' "$log"; then
    # Stopped by hand (Ctrl-C): nothing was found, but the run did not finish either.
    echo stopped >"$work/$target.result"
  else
    echo FINDING >"$work/$target.result"
  fi
}

report_one() {
  local target=$1 log result runs secs cov
  log="$work/$target.log"
  result=$(cat "$work/$target.result" 2>/dev/null || echo stopped)
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?')
  secs=$(grep -oE 'Done [0-9]+ runs in [0-9]+ second' "$log" | grep -oE '[0-9]+ second' | grep -oE '[0-9]+' || echo '?')
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+' || echo '?')
  printf '%-22s %-8s %12s executions  %5s s  coverage %s\n' "$target" "$result" "$runs" "$secs" "$cov"
  if [ "$result" = FINDING ]; then
    tail -60 "$log" >&2
    cp "$log" "$findings/$target.log"
  fi
  [ "$result" = clean ]
}

parallel=${FUZZ_JOBS:-$(nproc)}
[ "$parallel" -ge 1 ] 2>/dev/null || parallel=1
status=0
next=0
while [ $next -lt ${#targets[@]} ]; do
  batch=("${targets[@]:$next:$parallel}")
  next=$((next + parallel))
  pids=()
  for target in "${batch[@]}"; do
    fuzz_one "$target" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || true
  done
  for target in "${batch[@]}"; do
    report_one "$target" || status=1
  done
done
exit $status
