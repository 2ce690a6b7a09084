#!/usr/bin/env bash
# Folds the inputs that fuzz runs kept into a target's seeds.
#   scripts/fold-corpus.sh BUILD_DIR TARGET DIR...
# Of the inputs in each DIR, those that reach code the seeds of fuzz/corpus/TARGET do not
# are added to the seeds under their SHA-1, as few as reach it all (libFuzzer's set-cover
# merge, with BUILD_DIR's fuzz-TARGET). The seeds already there all stay.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build folder}
target=${2:?target, such as printer-zpl}
shift 2
[ $# -gt 0 ] || { echo "name at least one folder of kept inputs" >&2; exit 2; }
seeds="fuzz/corpus/$target"
[ -d "$seeds" ] || { echo "no seeds in $seeds" >&2; exit 2; }

source scripts/sanitizer-env.sh
before=$(find "$seeds" -type f | wc -l)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "$build/fuzz/fuzz-$target" -set_cover_merge=1 -timeout=10 -rss_limit_mb=4096 "$seeds" "$@" >"$log" 2>&1; then
  tail -20 "$log" >&2
  exit 1
fi
after=$(find "$seeds" -type f | wc -l)
echo "$target: $((after - before)) inputs added, $after seeds"
