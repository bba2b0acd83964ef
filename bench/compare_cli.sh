#!/usr/bin/env bash
# Times `tarnwick-cli stats` side by side with the scripted baseline (Python's
# csv module and a set) on generated lists, and shows how the time grows from
# 100,000 to 1,000,000 lines. Each figure is the best of three runs.
#
# usage: compare_cli.sh BUILD_DIR
set -euo pipefail
build=${1:?build directory}
root=$(cd "$(dirname "$0")/.." && pwd)
cli="$build/tarnwick-cli"
baseline="$root/bench/dedupe_baseline.py"
work="$build/bench-lists"
mkdir -p "$work"

for lines in 100000 1000000; do
  list="$work/list-$lines.csv"
  [ -s "$list" ] || python3 "$root/bench/make_list.py" "$lines" "$list"
done

# Prints "<wall seconds> <peak KiB>" of one run of a command.
measure() {
  local report
  if ! report=$( { /usr/bin/time -v "$@" >/dev/null; } 2>&1 ); then
    echo "failed: $*" >&2
    grep -E 'terminated|Exit status' <<<"$report" >&2
    return 1
  fi
  local wall peak
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' <<<"$report" |
         awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' <<<"$report")
  echo "$wall $peak"
}

# The best of three runs: "<wall seconds> <peak KiB>".
best_of_three() {
  local run result best=""
  for run in 1 2 3; do
    result=$(measure "$@") || return 1
    if [ -z "$best" ] || awk -v a="${result% *}" -v b="${best% *}" 'BEGIN { exit !(a < b) }'; then
      best=$result
    fi
  done
  echo "$best"
}

big="$work/list-1000000.csv"
small="$work/list-100000.csv"
size=$(stat -c %s "$big")
measured=$(best_of_three "$cli" stats "$big")
read -r cli_wall cli_peak <<<"$measured"
measured=$(best_of_three "$cli" stats "$small")
read -r cli_small_wall _ <<<"$measured"

# Arithmetic and printing in one place: awk is always there.
report() { awk -v OFMT='%.2f' "BEGIN { $1 }"; }

report "printf \"list: %s (%d bytes, 1,000,000 data lines)\\n\", \"$big\", $size"
report "printf \"tarnwick-cli stats: %6.2f s wall, %7.1f MB peak (%.1f x the file size)\\n\", \
  $cli_wall, $cli_peak / 1024, $cli_peak * 1024 / $size"
report "printf \"scaling: 100,000 lines %.2f s, 1,000,000 lines %.2f s (%.1f x the time for 10 x the lines)\\n\", \
  $cli_small_wall, $cli_wall, $cli_wall / ($cli_small_wall > 0 ? $cli_small_wall : 0.01)"

measured=$(best_of_three python3 "$baseline" "$big")
read -r py_wall py_peak <<<"$measured"
report "printf \"baseline (csv + set): %6.2f s wall, %7.1f MB peak\\n\", $py_wall, $py_peak / 1024"
report "printf \"ratio: tarnwick-cli is %.1f x faster than the baseline\\n\", \
  $py_wall / ($cli_wall > 0 ? $cli_wall : 0.01)"
