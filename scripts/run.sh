#!/usr/bin/env bash
# Starts the newest runnable program of a build: for now the command-line tool
# on an example list.
set -euo pipefail
build=${1:?build directory}
if [ -x "$build/tarnwick-cli" ]; then
  exec "$build/tarnwick-cli" stats examples/customers.csv
fi
echo "Nothing runnable is built yet." >&2
exit 1
