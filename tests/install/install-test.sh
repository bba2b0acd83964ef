#!/usr/bin/env bash
# Installs a build into a folder of its own and checks what it put there: the
# files a desktop program brings, each checked with the desktop's own tools.
# usage: install-test.sh CMAKE BUILD_DIR ROOT APP_ID VERSION_LINE LIBDIR CHECK
#   CHECK Install runs "cmake --install BUILD_DIR --prefix /usr" with DESTDIR
#   ROOT; Files, DesktopEntry, AppStreamMetadata, ManPages, BashCompletion and
#   Catalogs check the installation in ROOT.
set -euo pipefail
cmake=$1 build=$2 root=$3 app_id=$4 version_line=$5 libdir=$6 check=$7
prefix=$root/usr
icon_sizes=(16 24 32 48 96 128)
# The languages of the window's catalogs.
mapfile -t languages < <(grep -v '^#' "$(dirname "$0")/../../po/LINGUAS")

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

Install() {
  rm -rf "$root"
  DESTDIR=$root "$cmake" --install "$build" --prefix /usr >/dev/null
}

# Exactly the expected files, the icons at their sizes, and the installed
# tarnwick-cli runs.
Files() {
  local expected=(
    bin/tarnwick
    bin/tarnwick-cli
    "share/applications/$app_id.desktop"
    "share/metainfo/$app_id.metainfo.xml"
    "share/icons/hicolor/scalable/apps/$app_id.svg"
    share/man/man1/tarnwick.1
    share/man/man1/tarnwick-cli.1
    share/bash-completion/completions/tarnwick-cli
    "$libdir/tarnwick/modules/libtarnwick-geocoder.so"
  )
  local size png actual language
  for size in "${icon_sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x$size/apps/$app_id.png")
  done
  for language in "${languages[@]}"; do
    expected+=("share/locale/$language/LC_MESSAGES/tarnwick.mo")
  done
  actual=$(cd "$prefix" && find . -type f -printf '%P\n' | sort)
  diff -u <(printf '%s\n' "${expected[@]}" | sort) <(echo "$actual") ||
    fail "the installed files differ from the expected ones (- expected, + installed)"
  [ -x "$prefix/bin/tarnwick" ] && [ -x "$prefix/bin/tarnwick-cli" ] ||
    fail "the programs are not executable"
  for size in "${icon_sizes[@]}"; do
    png=$prefix/share/icons/hicolor/${size}x$size/apps/$app_id.png
    actual=$(identify -format '%m %wx%h' "$png")
    [ "$actual" = "PNG ${size}x$size" ] || fail "$png is $actual, not a ${size}-pixel PNG"
  done
  actual=$("$prefix/bin/tarnwick-cli" --version) ||
    fail "the installed tarnwick-cli --version failed"
  [ "$(head -n 1 <<<"$actual")" = "$version_line" ] ||
    fail "installed tarnwick-cli --version: '$actual'"
  # The offline check finds the installed geocoder module for the location.
  printf 'Phone;Country\n+49 30 1234567;DE\n' >"$root/list.csv"
  actual=$("$prefix/bin/tarnwick-cli" view all --offline "$root/list.csv") ||
    fail "the installed tarnwick-cli view --offline failed"
  grep -q ';Berlin$' <<<"$actual" || fail "no location from the installed geocoder: '$actual'"
}

# desktop-file-validate has nothing to say; the entry starts an installed
# program and names the installed icon.
DesktopEntry() {
  local entry=$prefix/share/applications/$app_id.desktop report program
  report=$(desktop-file-validate "$entry" 2>&1) || true
  [ -z "$report" ] || fail "desktop-file-validate: $report"
  program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$prefix/bin/$program" ] || fail "Exec names '$program', which is not installed"
  grep -qx "Icon=$app_id" "$entry" || fail "the icon is not $app_id"
}

# appstreamcli validates the metadata, and with the installation around it
# (validate-tree: the desktop entry it launches is there); the metadata
# describes the version the programs report.
AppStreamMetadata() {
  local metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate failed"
  appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree failed"
  grep -q "<id>$app_id</id>" "$metainfo" || fail "the component id is not $app_id"
  grep -q "<release version=\"${version_line##* }\"" "$metainfo" ||
    fail "no release ${version_line##* }"
}

# Both pages render without warnings; the tarnwick-cli page describes each
# command and view that tarnwick-cli --help names.
ManPages() {
  local page warnings name
  for page in "$prefix"/share/man/man1/tarnwick.1 "$prefix"/share/man/man1/tarnwick-cli.1; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: $warnings"
  done
  local help text
  help=$("$prefix/bin/tarnwick-cli" --help)
  text=$(MANWIDTH=80 man -l "$prefix/share/man/man1/tarnwick-cli.1")
  for name in $(sed -n 's/^ *\(usage: \)\{0,1\}tarnwick-cli \([a-z]*\) .*/\2/p' <<<"$help") \
    $(sed -n 's/^VIEW is one of: \(.*\)\.$/\1/p' <<<"$help" | tr -d ,); do
    grep -qE "^ {7}$name( |$)" <<<"$text" || fail "tarnwick-cli.1 does not describe '$name'"
  done
}

# The completions of command lines typed so far, in a folder of list files.
BashCompletion() {
  lists=$(mktemp -d)  # global: the trap runs after the function
  trap 'rm -rf "$lists"' EXIT
  touch "$lists/a.csv" "$lists/b.job"
  mkdir "$lists/old"
  local files="a.csv b.job old"
  # "typed so far|completions"
  local cases=(
    "|--help --version jobconfig rows stats view"
    "v|view"
    "view |all bad duplicates validate"
    "rows d|duplicates"
    "stats |$files"
    "jobconfig a|a.csv"
    "stats a.csv |"
    "view all |$files"
    "view all a.csv -|--offline -o"
    "view all a.csv -o |$files"
    "view all -o out.csv |$files"
    "view all a.csv -o out.csv -|--offline"
    "rows all a.csv -|--offline"
    "stats -|--offline"
    "stats --offline |$files"
    "view --offline |all bad duplicates validate"
    "view --offline all a.csv --|"
    "jobconfig -|"
    "bogus |"
  )
  local case typed expected actual
  for case in "${cases[@]}"; do
    typed=${case%%|*} expected=${case#*|}
    actual=$(cd "$lists" && bash -c '
      source /usr/share/bash-completion/bash_completion
      source "$1"
      COMP_LINE="tarnwick-cli $2" COMP_POINT=${#COMP_LINE}
      read -ra COMP_WORDS <<<"$COMP_LINE"
      [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      _tarnwick_cli
      printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | xargs' \
      _ "$prefix/share/bash-completion/completions/tarnwick-cli" "$typed")
    [ "$actual" = "$expected" ] ||
      fail "completing 'tarnwick-cli $typed': '$actual', expected '$expected'"
  done
}

# The installed program finds its installed catalogs: started in German with
# a list, it shows the list's information dialog with its German title.
Catalogs() {
  [ -n "${DISPLAY:-}" ] || fail "the check needs a display (run it under scripts/with-xvfb.sh)"
  local title="Info zur Telefonnummernliste" found
  home=$(mktemp -d) pid=  # global: the trap runs after the function
  trap 'kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT
  printf 'Phone;Country\n+49 30 1234567;DE\n' >"$home/list.csv"
  env -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 LANGUAGE=de HOME="$home" XDG_CONFIG_HOME="$home/config" \
    "$prefix/bin/tarnwick" "$home/list.csv" >/dev/null 2>&1 &
  pid=$!
  found=$("$(dirname "$0")/../support/gui/find-window.sh" --onlyvisible "$pid" "^$title\$") || true
  [ -n "$found" ] || fail "the installed tarnwick showed no dialog titled '$title' in German"
}

case $check in
  Install | Files | DesktopEntry | AppStreamMetadata | ManPages | BashCompletion | Catalogs) "$check" ;;
  *) fail "unknown check $check" ;;
esac
