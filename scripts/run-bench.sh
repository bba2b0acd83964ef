#!/usr/bin/env bash
# Runs the benchmarks of one build directory and prints their figures.
# usage: scripts/run-bench.sh BUILD_DIR [benchmark options, e.g. --benchmark_filter=Split]
set -euo pipefail
build=${1:?build directory}
shift
bench_dir="$build/bench"
results="$bench_dir/results"
mkdir -p "$results"

# Runs one Google Benchmark executable with the given options, keeps its JSON
# report in $results and prints each case's throughput in MB/s (10^6 bytes/s).
run_google_benchmark() {
  local exe=$1 name
  shift
  name=$(basename "$exe")
  echo "== $name"
  "$exe" --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@"
  python3 - "$results/$name.json" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
print("\n%-40s %12s" % ("case", "MB/s"))
for case in report["benchmarks"]:
    if "bytes_per_second" in case:
        print("%-40s %12.0f" % (case["name"], case["bytes_per_second"] / 1e6))
PY
}

# Google Benchmark executables (bench/*Bench).
for exe in "$bench_dir"/*Bench; do
  [ -x "$exe" ] && run_google_benchmark "$exe" "$@"
done
