#!/usr/bin/env bash
# Starts the desktop program of a build.
set -euo pipefail
build=${1:?build directory}
exec "$build/tarnwick"
