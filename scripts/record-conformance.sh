#!/usr/bin/env bash
# Records the conformance fixtures of the virtual printer: installs widely used
# ESC/POS and label client libraries from npm into a temporary folder, starts an
# 80 mm receipt printer (ESC/POS) and a label printer (ZPL) on loopback, drives each
# library against them through a recording relay and writes what each one sent to
# tests/virtualprinter/conformance/. Needs node and npm; CI does not run it (the
# tests replay the recorded bytes).
#
#   bash scripts/record-conformance.sh [BUILD_DIR]     (default: build)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
printer="$build/bin/virtual-printer"
out="$root/tests/virtualprinter/conformance"
[[ -x "$printer" ]] || { echo "no $printer: build the virtual-printer target first" >&2; exit 1; }
command -v npm >/dev/null || { echo "npm is needed (apt-get install npm)" >&2; exit 1; }

work="$(mktemp -d)"
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Pinned versions: a fixture says what a given release sends.
(cd "$work" && npm init -y >/dev/null &&
    npm install --no-audit --no-fund --ignore-scripts \
        node-thermal-printer@4.6.1 @point-of-sale/receipt-printer-encoder@4.0.1 \
        escpos@2.5.2 escpos-network@3.0.0-alpha.5 jszpl@2.0.1 zpl-image@0.3.0 >/dev/null)
cp "$root/scripts/conformance/record.cjs" "$work/"

mkfifo "$work/said"
"$printer" --family Dove --listen 127.0.0.1:0 --and --family Kite --listen 127.0.0.1:0 \
    --output-dir "$work/jobs" >"$work/said" &
pid=$!
ports=()
exec 3<"$work/said"
while ((${#ports[@]} < 2)) && read -r -t 20 line <&3; do
    [[ "$line" =~ listening\ 127\.0\.0\.1:([0-9]+) ]] && ports+=("${BASH_REMATCH[1]}")
done
((${#ports[@]} == 2)) || { echo "the virtual printers did not start" >&2; exit 1; }
# Keep reading what the printer says so it never blocks on a full pipe.
cat <&3 >/dev/null &

mkdir -p "$out"
(cd "$work" && node record.cjs "${ports[0]}" "${ports[1]}" "$out")
echo "fixtures in $out"
