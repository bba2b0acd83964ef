#!/usr/bin/env bash
# Runs the openbox window manager on $DISPLAY, prints that display once
# openbox manages it, and ends openbox when standard input closes. Run inside
# a virtual X server of its own:
#   scripts/with-xvfb.sh tests/support/gui/openbox-session.sh
# (guitest::WindowManagerDisplay does, for the tests that need a window
# manager.)
set -euo pipefail
ready=$(mktemp -u)
openbox --sm-disable --startup "touch '$ready'" >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; rm -f "$ready"' EXIT
for _ in $(seq 300); do
  [ -e "$ready" ] && break
  kill -0 "$wm" 2>/dev/null || exit 1
  sleep 0.1
done
[ -e "$ready" ] || exit 1
echo "$DISPLAY"
cat >/dev/null
