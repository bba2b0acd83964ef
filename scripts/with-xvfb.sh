#!/usr/bin/env bash
# Runs a command inside a virtual X server of its own (Xvfb), never on the
# user's desktop. The server picks a free display number itself, so several
# of these can start at the same time without taking the same one. The
# server does not reset when its last client leaves, so a test that starts
# just then is not refused.
# usage: with-xvfb.sh COMMAND [ARGUMENT...]
set -euo pipefail
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  kill -0 "$server" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$display_file" ] || { echo "Xvfb did not report its display" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$display_file")"
unset WAYLAND_DISPLAY
"$@"
