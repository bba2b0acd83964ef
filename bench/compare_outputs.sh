#!/usr/bin/env bash
# Keeps the outputs of one tarnwick-cli and tells whether another writes the
# same, byte for byte: the statistics, the job configuration, every view
# saved with -o and every view's rows, each with and without --offline, of
# the example lists, of a few lists with unusual layouts made here, and of
# any further lists named. A change to how lists are read or held must not
# change a byte of them.
#
# usage: compare_outputs.sh save  DIR CLI [LIST...]   keeps CLI's outputs in DIR
#        compare_outputs.sh check DIR CLI [LIST...]   compares CLI's with them
# The outputs are kept as SHA-256 sums with the exit codes and error texts,
# by the list's file name; check names every output that differs and fails
# when one does.
set -euo pipefail
mode=${1:?save or check}
dir=${2:?directory for the outputs}
cli=${3:?tarnwick-cli}
shift 3
root=$(cd "$(dirname "$0")/.." && pwd)
case $mode in save | check) ;; *) echo "mode is save or check" >&2; exit 2 ;; esac
mkdir -p "$dir/lists"

# Lists whose layout the example lists do not show: a lone-CR list, quoted
# fields holding line breaks and separators, an 8-bit list, a UTF-8 list with
# a byte-order mark and CR LF, blank lines at the end, one column without a
# header, an empty list and a header without data.
lists="$dir/lists"
printf 'Phone,Country\r+49 30 901820,DE\r030 901820,DE\r+49 30 901820,DE\r' >"$lists/cr.csv"
printf 'Phone;Country;Note\n"+1 650 253 0000";US;"line\none"\n"+1 650 253 0000";US;"a;b"\n"0;1";"""DE""";x\n' \
  >"$lists/quoted.csv"
printf 'Telefon;Land;Ort\n+49 89 123456;DE;M\xfcnchen\n089 123456;DE;M\xfcnchen\n' >"$lists/latin1.csv"
printf '\xef\xbb\xbfPhone,Country\r\n+44 20 7946 0958,GB\r\n020 7946 0958,GB\r\n+44 20 7946 0958,gb\r\n' \
  >"$lists/bom-crlf.csv"
printf 'Phone,Country\n+33 1 23 45 67 89,FR\n\n+33 1 23 45 67 89,FR\n\n\n' >"$lists/blank-lines.csv"
printf '+41 44 668 18 00\n044 668 18 00\n+41 44 668 18 00\n' >"$lists/one-column.txt"
: >"$lists/empty.csv"
printf 'Phone;Country\r\n' >"$lists/header-only.csv"

# Each output of one list as "<name> <exit code> <sha256 of stdout+stderr>".
outputs_of() {
  local list=$1 offline view out status sum captured
  captured=$(mktemp)
  run() {
    local name=$1
    shift
    status=0
    "$cli" "$@" >"$captured" 2>&1 || status=$?
    echo "$name $status $(sha256sum <"$captured" | cut -c1-64)"
  }
  run jobconfig jobconfig "$list"
  out=$(mktemp)
  for offline in "" --offline; do
    run "stats$offline" stats $offline "$list"
    for view in all bad duplicates validate; do
      run "rows-$view$offline" rows $offline "$view" "$list"
      rm -f "$out"
      status=0
      "$cli" view $offline "$view" "$list" -o "$out" >/dev/null 2>&1 || status=$?
      sum=$(sha256sum <"$out" 2>/dev/null | cut -d' ' -f1 || true)
      echo "view-$view$offline $status ${sum:-none}"
    done
  done
  rm -f "$out" "$captured"
}

failed=0
for list in "$root"/examples/*.csv "$root"/examples/*.tsv "$root"/examples/*.txt \
  "$root"/examples/*.job "$lists"/* "$@"; do
  [ -f "$list" ] || continue
  case $list in "$root"/examples/campaign.txt) continue ;; esac  # the job's own lines
  name=$(basename "$list")
  kept="$dir/$name.sums"
  if [ "$mode" = save ]; then
    outputs_of "$list" >"$kept"
    echo "kept $(wc -l <"$kept") outputs of $name"
  elif [ ! -f "$kept" ]; then
    echo "no outputs kept of $list" >&2
    failed=1
  elif ! differences=$(diff "$kept" <(outputs_of "$list")); then
    echo "DIFFERENT on $name:"
    echo "$differences"
    failed=1
  else
    echo "same outputs on $name"
  fi
done
exit $failed
