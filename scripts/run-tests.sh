#!/usr/bin/env bash
# Runs every test of the builds that `make test` made; exits non-zero on any failure.
set -euo pipefail
build=${1:-build}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$(cd "$(dirname "$0")" && pwd)/tsan.supp}
jobs=$(nproc)

# The tests need no display; those that open real windows get a private Xvfb.
# run_ctest DIR [CTEST ARGS...]; with $launch set (a command and its options), ctest runs under it.
run_ctest() {
  local dir=$1; shift
  local display=()
  if command -v xvfb-run >/dev/null 2>&1; then
    display=(xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp")
  fi
  ${launch:-} "${display[@]}" ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
}

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
run_ctest "$build/asan"

echo "== tests under ThreadSanitizer"
# ThreadSanitizer needs a fixed memory layout, which kernels with high-entropy address
# randomisation break: run without randomisation where the system allows it.
launch=
if setarch "$(uname -m)" -R true 2>/dev/null; then
  launch="setarch $(uname -m) -R"
fi
run_ctest "$build/tsan"
launch=

echo "== the built plug-in and standalone program, as hosts and users meet them (optimised build)"
ctest --test-dir "$build/release" --output-on-failure -j "$jobs" -L frame

echo "== benchmarks start and finish (optimised build; their figures are not judged here)"
for b in "$build"/release/bench/bench_*; do
  [ -x "$b" ] || continue
  # a server of its own: without one JUCE falls back to display :0, which may be another's
  bash "$(dirname "$0")/with-display.sh" "$b" --benchmark_min_time=0.001 > /dev/null
done
