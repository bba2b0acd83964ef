#!/usr/bin/env bash
# Runs the benchmarks of one build directory and prints their figures.
# usage: scripts/run-bench.sh BUILD_DIR [benchmark options, e.g. --benchmark_filter=Split]
# With BENCH_BIG=1 (as in `BENCH_BIG=1 make bench`) the command-line tool and
# the window are also timed on a list of 126,000,001 lines (4.7 GB on disk,
# about 12 GB of memory while loaded).
set -euo pipefail
build=${1:?build directory}
shift
bench_dir="$build/bench"
results="$bench_dir/results"
if [ ! -d "$bench_dir" ]; then
  echo "no benchmarks built in $build (configure with -DTARNWICK_BENCH=ON)" >&2
  exit 1
fi
mkdir -p "$results"

# Runs one Google Benchmark executable with the given options, keeps its JSON
# report in $results and prints each case's throughput in MB/s (10^6 bytes per
# second of CPU time, as Google Benchmark computes its rates).
run_google_benchmark() {
  local exe=$1 name
  shift
  name=$(basename "$exe")
  echo "== $name"
  "$exe" --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@"
  python3 - "$results/$name.json" <<'PY'
import json
import sys

report = json.load(open(sys.argv[1]))
print("\n%-40s %10s" % ("case", "MB/s"))
for case in report["benchmarks"]:
    if "bytes_per_second" in case:
        print("%-40s %10.0f" % (case["name"], case["bytes_per_second"] / 1e6))
print()
PY
}

# The Google Benchmark executables (bench/*Bench).
shopt -s nullglob
google_benchmarks=("$bench_dir"/*Bench)
if [ ${#google_benchmarks[@]} -eq 0 ]; then
  echo "no benchmark executables in $bench_dir" >&2
  exit 1
fi
for exe in "${google_benchmarks[@]}"; do
  run_google_benchmark "$exe" "$@"
done

# tarnwick-cli on generated lists, side by side with the scripted baseline.
echo "== tarnwick-cli stats against the baseline"
"$(dirname "$0")/../bench/compare_cli.sh" "$build"

# The offline check's last step, which finds one number in several
# spellings, against the whole check, on the realistic list compare_cli.sh
# made.
echo "== the offline check's same-number step"
"$build/bench/tarnwick-same-number-bench" "$build/bench-lists/realistic-1000000.csv"

# The offline check's own matcher against the phone-number library.
echo "== the offline check's matcher against the library"
"$build/bench/tarnwick-matcher-differential" 10000000

# The list model alone: a load against each view change.
echo "== the list model: load and view changes"
"$build/bench/tarnwick-model-bench" "$build/bench-lists/list-1000000.csv"

# The main window's list work in a real window, against tarnwick-cli: the
# load, the event loop's longest gap while it loads, Cancel, the views.
echo "== the main window against tarnwick-cli"
"$(dirname "$0")/../bench/compare_gui.sh" "$build"
