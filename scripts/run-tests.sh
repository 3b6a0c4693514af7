#!/usr/bin/env bash
# Runs every test of the builds that `make test` made; exits non-zero on any failure.
set -euo pipefail
build=${1:-build}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
jobs=$(nproc)

# The tests need no display; those that open real windows get a private Xvfb.
run_ctest() {
  local dir=$1; shift
  if command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
  else
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
  fi
}

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
run_ctest "$build/asan"

echo "== the built plug-in and standalone program, as hosts and users meet them (optimised build)"
ctest --test-dir "$build/release" --output-on-failure -j "$jobs" -L frame

echo "== benchmarks start and finish (optimised build; their figures are not judged here)"
for b in "$build"/release/bench/bench_*; do
  [ -x "$b" ] || continue
  "$b" --benchmark_min_time=0.001 > /dev/null
done
