#!/usr/bin/env bash
# Shows the Debian package that cpack built in a build directory and checks
# it: the package holds exactly the files "cmake --install" of that build
# puts in place, under /usr, among them the window's catalog of each language
# of po/LINGUAS, recommends wxWidgets' own translations, has no maintainer
# scripts, and depends on the package of the wxWidgets runtime library the
# programs link.
# usage: scripts/check-package.sh BUILD_DIR
set -euo pipefail
build=${1:?build directory}
shopt -s nullglob
debs=("$build"/tarnwick_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "expected one tarnwick_*.deb in $build, found ${#debs[@]}" >&2
  exit 1
fi
deb=${debs[0]}

echo "== $deb"
ls -l "$deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

fail() {
  echo "FAIL: $deb: $*" >&2
  exit 1
}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
diff -u <(cd "$root" && find . -type f | sort) \
  <(dpkg-deb --contents "$deb" | awk '/^-/ { print $6 }' | sort) ||
  fail "its files differ from those of cmake --install (- installed, + packaged)"
dpkg-deb --contents "$deb" | awk '$6 != "./" && $6 !~ /^\.\/usr\// { exit 1 }' ||
  fail "it has files outside /usr"
contents=$(dpkg-deb --contents "$deb")
for language in $(grep -v '^#' "$(dirname "$0")/../po/LINGUAS"); do
  grep -q " \./usr/share/locale/$language/LC_MESSAGES/tarnwick\.mo$" <<<"$contents" ||
    fail "it has no $language catalog"
done
grep -qw "wx3\.2-i18n" <<<"$(dpkg-deb --field "$deb" Recommends)" ||
  fail "it does not recommend wx3.2-i18n, wxWidgets' own translations"
# Installing it writes nothing but its own files.
! dpkg-deb --info "$deb" | grep -qE '^ +[0-9]+ bytes, +[0-9]+ lines +\*? *(pre|post)(inst|rm) ' ||
  fail "it has maintainer scripts"
# The Debian package of the wxWidgets core library that tarnwick links.
wx_core=$(ldd "$build/tarnwick" | awk '/libwx_gtk3u_core-3\.2/ { print $3 }')
[ -n "$wx_core" ] || fail "tarnwick does not link libwx_gtk3u_core-3.2"
wx_package=$(dpkg -S "$(readlink -f "$wx_core")" | cut -d: -f1)
dpkg-deb --field "$deb" Depends | tr ',' '\n' | grep -qE "^ *$wx_package( |$)" ||
  fail "it does not depend on $wx_package, the package of $(basename "$wx_core")"
echo "== $deb: the files of cmake --install; depends on $wx_package ($(basename "$wx_core"))"
