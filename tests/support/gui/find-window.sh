#!/usr/bin/env bash
# Prints the ids of the windows of process PID whose title matches the
# regular expression TITLE, one a line, as soon as there is one; fails when
# none has appeared within SECONDS (60) or the process has ended.
#
# The search is repeated rather than left to xdotool's --sync: the X server
# is shared with other tests, and a window of theirs that vanishes while
# xdotool reads it ends xdotool with an X error and no answer.
#
# usage: find-window.sh [--onlyvisible] PID TITLE [SECONDS]
set -uo pipefail
visible=()
if [ "${1:-}" = --onlyvisible ]; then
  visible=(--onlyvisible)
  shift
fi
pid=${1:?process id} title=${2:?title} seconds=${3:-60}
deadline=$((SECONDS + seconds))
while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$pid" 2>/dev/null; do
  found=$(xdotool search --all "${visible[@]}" --pid "$pid" --name "$title" 2>/dev/null)
  if [ -n "$found" ]; then
    printf '%s\n' "$found"
    exit 0
  fi
  sleep 0.1
done
exit 1
