#!/usr/bin/env bash
# Installs the Debian packages Tarnwick needs to build, run and test.
# Quick and quiet when everything is present; otherwise updates the package
# lists once and installs only what is missing.
# usage: install-deps.sh [--bench]   (--bench: also what the benchmarks need)
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libwxgtk3.2-dev wx3.2-i18n gettext locales libssl-dev zlib1g-dev unicode-data
  libgtest-dev libgmock-dev googletest libbenchmark-dev libphonenumber-dev libprotobuf-dev
  python3 python3-phonenumbers openssl tinyproxy time
  xvfb xauth imagemagick xdotool x11-utils xclip openbox librsvg2-bin
  desktop-file-utils appstream man-db groff-base bash-completion dpkg-dev
)

# The benchmarks run DuckDB's node package: node and npm, from Debian unless
# the machine has them already.
if [ "${1:-}" = --bench ] && ! { command -v node && command -v npm; } >/dev/null; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
