#!/usr/bin/env bash
# Times `tarnwick-cli stats` side by side with DuckDB, the embedded analytical
# database (its node package, installed from the npm registry into
# BUILD_DIR/bench-node on first use), and shows the peak memory of stats,
# of saving a view and of the offline check against the list's size. Then
# side by side with the scripted baseline (Python's csv module and a set) on
# generated lists, and how the time grows from 100,000 to 1,000,000 lines. Then the offline check on the 1,000,000-line
# list and on a list of realistic numbers, against the same check scripted
# with Debian's python3-phonenumbers. Each figure is the best of three runs.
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

# Arithmetic and printing in one place: awk is always there.
report() { awk -v OFMT='%.2f' "BEGIN { $1 }"; }

# DuckDB reads the list with every column as text and counts its lines and
# distinct (Phone, Country) pairs; its query is timed inside node, so that
# node's start does not count, against tarnwick-cli stats as a whole process.
duckdb_dir="$build/bench-node"
if [ ! -d "$duckdb_dir/node_modules/@duckdb/node-api" ]; then
  npm install --prefix "$duckdb_dir" --no-audit --no-fund --loglevel=error @duckdb/node-api >/dev/null
fi
cp "$root/bench/duckdb_count.mjs" "$duckdb_dir/"
# Prints "<lines> <distinct pairs> <query seconds>" of DuckDB's best of three.
duckdb_best_of_three() {
  local run result best=""
  for run in 1 2 3; do
    result=$(node "$duckdb_dir/duckdb_count.mjs" "$1" ';')
    if [ -z "$best" ] || report "exit !(${result##* } < ${best##* })"; then best=$result; fi
  done
  echo "$best"
}
against_duckdb() {
  local list=$1 lines pairs duck_wall stats_wall
  read -r lines pairs duck_wall <<<"$(duckdb_best_of_three "$list")"
  read -r stats_wall _ <<<"$(best_of_three "$cli" stats "$list")"
  report "printf \"DuckDB on %s: %d lines, %d distinct (Phone, Country) pairs, query %.3f s; tarnwick-cli stats %.3f s wall; ratio stats / DuckDB %.2f\\n\", \
    \"$(basename "$list")\", $lines, $pairs, $duck_wall, $stats_wall, $stats_wall / $duck_wall"
}
# The peak memory of stats, of saving the Need Validate view and of the
# offline check, against the list's size: the largest is the figure.
peak_memory() {
  local list=$1 size out peak largest=0 name
  size=$(stat -c %s "$list")
  out="$work/peak-view.csv"
  for name in stats view-validate stats-offline; do
    case $name in
      stats) peak=$(measure "$cli" stats "$list") ;;
      view-validate) peak=$(measure "$cli" view validate "$list" -o "$out") ;;
      stats-offline) peak=$(measure "$cli" stats --offline "$list") ;;
    esac
    peak=${peak#* }
    [ "$peak" -gt "$largest" ] && largest=$peak
    report "printf \"peak memory of %s on %s: %.1f MB (%.2f x the file size)\\n\", \
      \"$name\", \"$(basename "$list")\", $peak / 1024, $peak * 1024 / $size"
  done
  rm -f "$out"
  report "printf \"largest peak on %s: %.2f x the file size (%.1f MB)\\n\", \
    \"$(basename "$list")\", $largest * 1024 / $size, $largest / 1024"
}

big="$work/list-1000000.csv"
small="$work/list-100000.csv"
against_duckdb "$big"
peak_memory "$big"
size=$(stat -c %s "$big")
measured=$(best_of_three "$cli" stats "$big")
read -r cli_wall cli_peak <<<"$measured"
measured=$(best_of_three "$cli" stats "$small")
read -r cli_small_wall _ <<<"$measured"

report "printf \"list: %s (%d bytes, 1,000,000 data lines)\\n\", \"$big\", $size"
report "printf \"tarnwick-cli stats: %6.2f s wall, %7.1f MB peak (%.2f x the file size)\\n\", \
  $cli_wall, $cli_peak / 1024, $cli_peak * 1024 / $size"
report "printf \"scaling: 100,000 lines %.2f s, 1,000,000 lines %.2f s (%.1f x the time for 10 x the lines)\\n\", \
  $cli_small_wall, $cli_wall, $cli_wall / ($cli_small_wall > 0 ? $cli_small_wall : 0.01)"

out="$work/view-all.csv"
measured=$(best_of_three "$cli" view all "$big" -o "$out")
read -r view_wall view_peak <<<"$measured"
rm -f "$out"
report "printf \"tarnwick-cli view all -o: %6.2f s wall, %7.1f MB peak (%.2f x stats)\\n\", \
  $view_wall, $view_peak / 1024, $view_wall / ($cli_wall > 0 ? $cli_wall : 0.01)"

# The offline check: its time is what stats --offline takes beyond stats.
# Both are run in turns, three times each, so that the two best runs see the
# machine at the same speed. Prints "<stats s> <stats --offline s> <peak KiB>".
offline_side_by_side() {
  local list=$1 run result stats="" offline="" peak=""
  for run in 1 2 3; do
    result=$(measure "$cli" stats "$list") || return 1
    if [ -z "$stats" ] || report "exit !(${result% *} < $stats)"; then stats=${result% *}; fi
    result=$(measure "$cli" stats --offline "$list") || return 1
    if [ -z "$offline" ] || report "exit !(${result% *} < $offline)"; then
      offline=${result% *} peak=${result#* }
    fi
  done
  echo "$stats $offline $peak"
}

# The realistic list: the library's example numbers of every region in
# national and international form, about two thirds valid, with repeats.
realistic="$work/realistic-1000000.csv"
[ -s "$realistic" ] || /usr/bin/python3 "$root/bench/make_realistic_list.py" 1000000 "$realistic"
for list in "$big" "$realistic"; do
  read -r stats_wall offline_wall offline_peak <<<"$(offline_side_by_side "$list")"
  report "printf \"tarnwick-cli stats --offline on %s: %6.2f s wall against stats %.2f s, %7.1f MB peak: %.0f numbers checked per second on %d cores\\n\", \
    \"$(basename "$list")\", $offline_wall, $stats_wall, $offline_peak / 1024, \
    1000000 / ($offline_wall - $stats_wall > 0.001 ? $offline_wall - $stats_wall : 0.001), $(nproc)"
done
# The loop ended with the realistic list.
check_wall=$(awk -v a="$offline_wall" -v b="$stats_wall" 'BEGIN { printf "%.4f", a - b }')

# The same check scripted in Python on the realistic list: one run, since it
# takes minutes.
python_report=$( { /usr/bin/time -f "%e" /usr/bin/python3 "$root/bench/offline_baseline.py" "$realistic"; } 2>&1 )
python_wall=$(tail -n 1 <<<"$python_report")
report "printf \"baseline (python3-phonenumbers, one process) on %s: %7.2f s wall, %.0f numbers checked per second (%s)\\n\", \
  \"$(basename "$realistic")\", $python_wall, 1000000 / $python_wall, \"$(head -n 1 <<<"$python_report")\""
report "printf \"ratio: tarnwick-cli checks the realistic list %.1f x as fast as the baseline\\n\", \
  $python_wall / ($check_wall > 0.001 ? $check_wall : 0.001)"

measured=$(best_of_three python3 "$baseline" "$big")
read -r py_wall py_peak <<<"$measured"
report "printf \"baseline (csv + set): %6.2f s wall, %7.1f MB peak\\n\", $py_wall, $py_peak / 1024"
report "printf \"ratio: tarnwick-cli stats takes %.2f of the baseline's time (%.1f x faster)\\n\", \
  $cli_wall / $py_wall, $py_wall / ($cli_wall > 0 ? $cli_wall : 0.01)"

# With BENCH_BIG=1: the 1,000,000-line list's data lines 126 times under one
# header, a list past 4 GiB; its counts must be exact.
if [ "${BENCH_BIG:-0}" = 1 ]; then
  huge="$work/list-126000000.csv"
  if [ ! -s "$huge" ]; then
    { head -n 1 "$big"; for _ in $(seq 126); do tail -n +2 "$big"; done; } >"$huge"
  fi
  huge_size=$(stat -c %s "$huge")
  against_duckdb "$huge"
  peak_memory "$huge"
  # Its counts come from one run. Then three rounds each time the
  # 1,000,000-line list (best of three) right before one run of the big list,
  # so that both figures of a round see the machine at the same speed; the
  # round with the smallest ratio counts, as the best of three elsewhere.
  "$cli" stats "$huge" >"$work/huge-stats.txt"
  best_ratio=""
  best_excess=""
  for _ in 1 2 3; do
    measured=$(best_of_three "$cli" stats "$big")
    read -r round_small _ <<<"$measured"
    measured=$(measure "$cli" stats "$huge")
    read -r round_wall round_peak <<<"$measured"
    ratio=$(report "print $round_wall / ($round_small > 0 ? $round_small : 0.01)")
    if [ -z "$best_ratio" ] || report "exit !($ratio < $best_ratio)"; then
      best_ratio=$ratio huge_wall=$round_wall huge_peak=$round_peak small_wall=$round_small
    fi
    # The offline check of the big list may take twice what it takes on
    # the 1,000,000-line list, timed in the same round; the round closest
    # to that counts.
    read -r round_small_stats round_small_offline _ <<<"$(offline_side_by_side "$big")"
    measured=$(measure "$cli" stats --offline "$huge")
    read -r round_offline round_offline_peak <<<"$measured"
    small_check=$(awk -v a="$round_small_offline" -v b="$round_small_stats" 'BEGIN { printf "%.4f", a - b }')
    excess=$(awk -v a="$round_offline" -v b="$round_wall" -v c="$small_check" 'BEGIN { printf "%.4f", a - b - 2 * c }')
    if [ -z "$best_excess" ] || report "exit !($excess < $best_excess)"; then
      best_excess=$excess huge_offline=$round_offline huge_offline_peak=$round_offline_peak
      huge_stats=$round_wall huge_small_check=$small_check
    fi
  done
  report "printf \"big list: %s (%.0f bytes, 126,000,000 data lines)\\n\", \"$huge\", $huge_size"
  grep -E '^(ByteCount|CharCount|LineCount|Duplicates|Need Validate)' "$work/huge-stats.txt"
  report "printf \"tarnwick-cli stats: %7.2f s wall (%.1f x stats on 1,000,000 lines, %.2f s in the same round), %8.1f MB peak (%.2f x the file size)\\n\", \
    $huge_wall, $huge_wall / ($small_wall > 0 ? $small_wall : 0.01), $small_wall, $huge_peak / 1024, $huge_peak * 1024 / $huge_size"
  report "printf \"tarnwick-cli stats --offline: %7.2f s wall against stats %.2f s in the same round, %8.1f MB peak: the check adds %.2f s, at most %.2f s allowed (2 x %.2f s on 1,000,000 lines)%s\\n\", \
    $huge_offline, $huge_stats, $huge_offline_peak / 1024, $huge_offline - $huge_stats, 2 * $huge_small_check, \
    $huge_small_check, ($best_excess <= 0 ? \"\" : \", over by \" sprintf(\"%.2f\", $best_excess) \" s\")"
fi
