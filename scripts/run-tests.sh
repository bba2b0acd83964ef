#!/usr/bin/env bash
# Runs the whole test suite of one build directory.
set -euo pipefail
build=${1:?build directory}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
echo "== tests in $build"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600
