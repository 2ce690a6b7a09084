# The sanitizers' settings for the tests and the fuzz targets (sourced).
# A finding stops the program with its report; leaks of the libraries the program
# uses (fonts, the windowing system) are not ours and are listed in lsan.supp.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1:strict_init_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/sanitizers/lsan.supp:print_suppressions=0}"
if command -v llvm-symbolizer >/dev/null 2>&1; then
  export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer)"
fi

# Configures the sanitizer build folder once (Clang, fuzz targets included, no
# benchmarks). Line tables only: reports name files and lines, and the build stays
# small and quick. The second argument names the sanitizers (address,undefined when
# not given).
configure_asan_build() {
  local dir=$1
  local sanitizers=${2:-address,undefined}
  if [ ! -f "$dir/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_FLAGS="-gline-tables-only" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
      -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" -DPPU_FUZZ=ON -DPPU_BUILD_BENCH=OFF \
      -DPPU_SANITIZERS="$sanitizers" >/dev/null
  fi
}
