#!/usr/bin/env bash
# Runs the whole test suite of one build directory. The window tests need a
# display: the suite runs inside its own virtual X server (Xvfb), never on
# the user's desktop.
set -euo pipefail
build=${1:?build directory}
root=$(cd "$(dirname "$0")/.." && pwd)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Leaks that only the desktop libraries under the windows report.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/support/gui/lsan.supp:print_suppressions=0}
echo "== tests in $build"
"$root/scripts/with-xvfb.sh" \
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600
