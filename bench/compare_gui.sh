#!/usr/bin/env bash
# Times the main window's list work in a real window (under Xvfb) side by side
# with `tarnwick-cli stats` of the same list, against these bounds:
#   - loading into the grid takes at most 1.0 x stats;
#   - while it loads, the longest gap between two events of a timer of the
#     window's event loop is at most 100 ms;
#   - Cancel during a load takes at most 0.5 s: the window is back with the
#     list it showed before, and the work has stopped (its thread then frees
#     what the work built, which is shown too).
# On the 1,000,000-line list, then each view change against the load, then
# sorting, Find and the filter against stats:
#   - sorting by phone number and by country takes at most 1.0 x stats;
#   - a Find whose only match is the last row, and a filter that keeps 1%
#     of the rows, take at most 0.5 x stats;
#   - meanwhile the longest gap between timer events is at most 100 ms;
#   - the memory the sort and the filter add is shown per row of the view.
# Then the window's peak memory in a fresh process that loads the list, shows
# Duplicates, then Need Validate, and checks the numbers offline: at most
# 1.5 x the list file's size (the empty window's own share is shown too).
# With BENCH_BIG=1 all of it also on the 126,000,001-line list that
# compare_cli.sh made.
#
# Three rounds per list, each timing stats and right after it one load and
# one Cancel in the window, so that both figures of a ratio see the machine
# at the same speed: the round with the smallest ratio counts, as the best of
# three elsewhere; the gap and Cancel are the worst of the three rounds.
#
# usage: compare_gui.sh BUILD_DIR   (after compare_cli.sh made the lists)
set -euo pipefail
build=${1:?build directory}
root=$(cd "$(dirname "$0")/.." && pwd)
work="$build/bench-lists"
gui_bench=("$root/scripts/with-xvfb.sh" "$build/bench/tarnwick-gui-bench")

# Arithmetic and printing in one place: awk is always there.
calc() { awk "BEGIN { $1 }"; }

# Wall seconds of one run of a command.
seconds() {
  local start
  start=$(date +%s.%N)
  "$@" >/dev/null
  calc "print $(date +%s.%N) - $start"
}

# The first number after "<label>: " in a report.
figure() { awk -F': ' -v label="$1" '$1 == label { split($2, t, " "); print t[1] }'; }

# "ok" when the figure is at most the bound, else "OVER".
verdict() { calc "print ($1 <= $2 ? \"ok\" : \"OVER\")"; }

# compare LIST NAME STATS_RUNS: the three rounds on one list, stats timed as
# the best of STATS_RUNS runs in each.
compare() {
  local list=$1 name=$2 runs=$3
  local round run took cli report load gap back stop free ratio
  local best_ratio="" best_cli="" best_load="" worst_gap=0 worst_back=0 worst_stop=0 worst_free=0
  echo "-- $name ($list)"
  for round in 1 2 3; do
    cli=""
    for run in $(seq "$runs"); do
      took=$(seconds "$build/tarnwick-cli" stats "$list")
      if [ -z "$cli" ] || calc "exit !($took < $cli)"; then cli=$took; fi
    done
    report=$("${gui_bench[@]}" "$list" --rounds 1)
    load=$(figure "load into the grid" <<<"$report")
    gap=$(figure "longest gap between timer events while loading" <<<"$report")
    back=$(awk '/^cancel:/ { print $5 }' <<<"$report")
    stop=$(awk '/^cancel:/ { print $10 }' <<<"$report")
    free=$(awk '/^cancel:/ { print $15 }' <<<"$report")
    ratio=$(calc "print $load / $cli")
    calc "printf \"round %d: stats %.3f s, load %.3f s (%.2f x), gap %.0f ms, Cancel %.0f / %.0f / %.0f ms\\n\", \
      $round, $cli, $load, $ratio, $gap * 1000, $back * 1000, $stop * 1000, $free * 1000"
    if [ -z "$best_ratio" ] || calc "exit !($ratio < $best_ratio)"; then
      best_ratio=$ratio best_cli=$cli best_load=$load
    fi
    worst_gap=$(calc "print ($gap > $worst_gap ? $gap : $worst_gap)")
    worst_back=$(calc "print ($back > $worst_back ? $back : $worst_back)")
    worst_stop=$(calc "print ($stop > $worst_stop ? $stop : $worst_stop)")
    worst_free=$(calc "print ($free > $worst_free ? $free : $worst_free)")
  done
  calc "printf \"tarnwick-cli stats %.3f s, loading into the grid %.3f s: %.2f x stats (at most 1.0: %s)\\n\", \
    $best_cli, $best_load, $best_ratio, \"$(verdict "$best_ratio" 1.0)\""
  calc "printf \"longest gap between timer events while loading: %.0f ms (at most 100: %s)\\n\", \
    $worst_gap * 1000, \"$(verdict "$worst_gap" 0.1)\""
  calc "printf \"Cancel: the window is back after %.0f ms, the work stopped after %.0f ms (at most 500: %s); what it built was freed after %.0f ms\\n\", \
    $worst_back * 1000, $worst_stop * 1000, \"$(verdict "$worst_stop" 0.5)\", $worst_free * 1000"
}

list="$work/list-1000000.csv"
compare "$list" "1,000,000 lines" 3

# Each view change against the load, on the 1,000,000-line list.
report=$("${gui_bench[@]}" "$list" --views)
echo "$report"
load=$(figure "load into the grid" <<<"$report")
awk -F': ' -v load="$load" '/^view / {
  split($2, t, " ")
  printf "%-20s %.2f x the load\n", $1, t[1] / load
}' <<<"$report"

# order LIST STATS_RUNS: sorting, Find and the filter in the window against
# stats of the same list, timed as the best of STATS_RUNS runs.
order() {
  local list=$1 runs=$2 run took cli="" report
  for run in $(seq "$runs"); do
    took=$(seconds "$build/tarnwick-cli" stats "$list")
    if [ -z "$cli" ] || calc "exit !($took < $cli)"; then cli=$took; fi
  done
  report=$("${gui_bench[@]}" "$list" --order --rounds 1)
  echo "$report" | grep -E '^(sort|find|filter)'
  calc "printf \"tarnwick-cli stats %.3f s\n\", $cli"
  awk -F': ' -v cli="$cli" '/^(sort|find|filter)/ {
    split($2, t, " ")
    bound = ($1 ~ /^sort/) ? 1.0 : 0.5
    ratio = t[1] / cli
    gap = $0; sub(/.*longest gap /, "", gap); split(gap, g, " ")
    printf "%-24s %.2f x stats (at most %.1f: %s), longest gap %.0f ms (at most 100: %s)\n",
      $1, ratio, bound, ratio <= bound ? "ok" : "OVER", g[1] * 1000, g[1] <= 0.1 ? "ok" : "OVER"
  }' <<<"$report"
}
order "$list" 3

# memory LIST: the window's peak memory on LIST, from a fresh process, against
# the size of the file.
memory() {
  local report times
  report=$("${gui_bench[@]}" "$1" --memory)
  echo "$report"
  times=$(awk -F': ' '/^memory: peak/ { split($3, t, " "); print t[1] }' <<<"$report")
  calc "printf \"peak memory: %.2f x the file (at most 1.5: %s)\\n\", $times, \"$(verdict "$times" 1.5)\""
}
memory "$list"

if [ "${BENCH_BIG:-0}" = 1 ]; then
  compare "$work/list-126000000.csv" "126,000,001 lines" 1
  order "$work/list-126000000.csv" 1
  memory "$work/list-126000000.csv"
fi
