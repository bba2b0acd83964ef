#!/usr/bin/env bash
# Runs every fuzz target of a build for the given number of seconds each,
# seeded from fuzz/seeds/<target>/ (and examples/ for the list target).
# FUZZ_SECONDS=60 make fuzz runs each for a minute; FUZZ_TARGET=Name runs one.
# Findings are written to fuzz/findings/; the script fails on the first one.
set -euo pipefail
build=${1:?build directory}
seconds=${2:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/fuzz/findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
for target in "$build"/fuzz/${FUZZ_TARGET:-*Fuzz}; do
  name=$(basename "$target")
  corpus="$root/fuzz/corpus-$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$root/fuzz/seeds/$name" ] && seeds+=("$root/fuzz/seeds/$name")
  [ "$name" = ValidatorListFuzz ] && seeds+=("$root/examples")
  echo "== $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$root/fuzz/findings/$name-" -print_final_stats=1 \
    "$corpus" "${seeds[@]}" 2>&1 | grep -E '^(#[0-9]+ *DONE|stat::(number_of_executed_units|numbers_compared)|==|SUMMARY|Done)' || true
  if ls "$root/fuzz/findings/$name-"* >/dev/null 2>&1; then
    echo "$name found a failing input in fuzz/findings/" >&2
    exit 1
  fi
done
