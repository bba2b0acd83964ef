#!/usr/bin/env bash
# Times the main window's list work in a real window (under Xvfb) side by side
# with `tarnwick-cli stats` on the generated 1,000,000-line list: loading into
# the grid against stats, each view change against the load. Each figure is
# the best of three runs.
#
# usage: compare_gui.sh BUILD_DIR   (after compare_cli.sh made the lists)
set -euo pipefail
build=${1:?build directory}
list="$build/bench-lists/list-1000000.csv"

cli_best=""
for run in 1 2 3; do
  start=$(date +%s.%N)
  "$build/tarnwick-cli" stats "$list" >/dev/null
  took=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { print e - s }')
  if [ -z "$cli_best" ] || awk -v a="$took" -v b="$cli_best" 'BEGIN { exit !(a < b) }'; then
    cli_best=$took
  fi
done

report=$("$(dirname "$0")/../scripts/with-xvfb.sh" "$build/bench/tarnwick-gui-bench" "$list")
echo "$report"
load=$(awk -F': ' '/^load into the grid:/ { split($2, t, " "); print t[1] }' <<<"$report")
awk -v cli="$cli_best" -v load="$load" 'BEGIN {
  printf "tarnwick-cli stats: %6.3f s; loading into the grid takes %.2f x that\n", cli, load / cli
}'
awk -F': ' -v load="$load" '/^view / {
  split($2, t, " ")
  printf "%-20s %.2f x the load\n", $1, t[1] / load
}' <<<"$report"
