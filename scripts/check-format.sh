#!/usr/bin/env bash
# Fails when a C++ source differs from the checked-in style (.clang-format), and names
# the files. Fix them with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t sources < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t sources < <(find . -path ./build -prune -o -path './build-*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
report=$(clang-format --dry-run --Werror "${sources[@]}" 2>&1) && status=0 || status=$?
if [ "$status" -ne 0 ]; then
  echo "These sources differ from the checked-in style (clang-format -i them):" >&2
  grep -oE '^[^:]+\.(cpp|h):[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
  exit 1
fi
echo "Formatting: ${#sources[@]} sources follow the checked-in style."
