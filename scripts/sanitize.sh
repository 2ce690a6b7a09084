#!/usr/bin/env bash
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer, then every
# fuzz target for a while, in a build folder of its own (Clang; the first finding ends
# the program that made it, and fails its test).
#   scripts/sanitize.sh            build-asan, every test, 30 s per fuzz target (mutations
#                                  from a fixed seed, so a failing run can be repeated;
#                                  ./ppu fuzz explores freely)
#   FUZZ_SECONDS=0 scripts/sanitize.sh   the tests only
set -euo pipefail
cd "$(dirname "$0")/.."
ASAN_DIR=${ASAN_BUILD_DIR:-build-asan}
JOBS=${JOBS:-$(nproc)}
FUZZ_SECONDS=${FUZZ_SECONDS:-30}

source scripts/sanitizer-env.sh

configure_asan_build "$ASAN_DIR"
echo "Sanitizer build in $ASAN_DIR"
cmake --build "$ASAN_DIR" -j "$JOBS"
(cd "$ASAN_DIR" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$JOBS")
if [ "$FUZZ_SECONDS" != 0 ]; then
  bash scripts/fuzz.sh "$ASAN_DIR" --seconds "$FUZZ_SECONDS" --seed "${FUZZ_SEED:-1}"
fi
