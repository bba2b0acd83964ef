#!/usr/bin/env bash
# The window's translations. The English texts in the code are the message
# ids; po/tarnwick.pot holds them, extracted from the texts marked with
# wxWidgets' keywords, and po/<language>.po a catalog for each language of
# po/LINGUAS.
#
# usage: po/catalogs.sh extract OUTPUT.pot VERSION
#          the message template of the sources as they are now
#        po/catalogs.sh update VERSION
#          po/tarnwick.pot extracted anew, and each catalog merged with it:
#          new texts come in untranslated, changed ones fuzzy
#        po/catalogs.sh compile LANGUAGE.po OUTPUT.mo
#          the binary catalog; any complaint of msgfmt --check fails it
#        po/catalogs.sh check
#          every catalog compiles without a complaint, translates every
#          message of the sources, holds no other, and po/tarnwick.pot is
#          the template of the sources
set -euo pipefail
po=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$po")
template=$po/tarnwick.pot

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

languages() {
  grep -v '^#' "$po/LINGUAS"
}

# The sources of the window's texts, as paths relative to the source root.
sources() {
  (cd "$root" && ls FW/src/wx*.cpp FW/src/wx*.h gui/*.cpp gui/*.h) | LC_ALL=C sort
}

extract() {
  local out version=$2
  out=$(realpath -m "$1")
  local sources_list
  sources_list=$(sources)
  # shellcheck disable=SC2086 # one source per word
  (cd "$root" && xgettext --language=C++ --from-code=UTF-8 --force-po \
    --keyword --keyword=_ --keyword=wxPLURAL:1,2 --keyword=wxTRANSLATE \
    --keyword=wxTRANSLATE_IN_CONTEXT:1c,2 --keyword=wxGETTEXT_IN_CONTEXT:1c,2 \
    --keyword=wxGETTEXT_IN_CONTEXT_PLURAL:1c,2,3 \
    --add-comments=TRANSLATORS: --add-location=file \
    --package-name=Tarnwick --package-version="$version" --copyright-holder=Veltrobit \
    --msgid-bugs-address=support@veltrobit.example \
    -o "$out" $sources_list)
  sed -i '1s/.*/# The texts of the Tarnwick window./' "$out"
}

# The messages of a template or catalog without its header entry.
messages() {
  sed '1,/^$/d' "$1"
}

update() {
  local version=$1 fresh language
  fresh=$(mktemp)
  trap 'rm -f "$fresh"' RETURN
  extract "$fresh" "$version"
  # Only a change of the messages replaces the template, not its date.
  if ! cmp -s <(messages "$fresh") <(messages "$template"); then cp "$fresh" "$template"; fi
  for language in $(languages); do
    msgmerge --quiet --update --backup=none --add-location=file "$po/$language.po" "$template"
  done
}

compile() {
  local catalog=$1 out=$2 complaints
  complaints=$(msgfmt --check -o "$out" "$catalog" 2>&1) || fail "$catalog: $complaints"
  [ -z "$complaints" ] || { rm -f "$out"; fail "$catalog: $complaints"; }
}

check() {
  local fresh statistics language catalog version
  fresh=$(mktemp)
  trap 'rm -f "$fresh"' RETURN
  version=$(sed -n 's/^"Project-Id-Version: Tarnwick \(.*\)\\n"$/\1/p' "$template")
  extract "$fresh" "$version"
  cmp -s <(messages "$fresh") <(messages "$template") ||
    fail "po/tarnwick.pot is not the template of the sources; run po/catalogs.sh update"
  for language in $(languages); do
    catalog=$po/$language.po
    statistics=$(msgfmt --check --statistics -o /dev/null "$catalog" 2>&1) ||
      fail "$catalog: $statistics"
    [[ $statistics =~ ^[0-9]+\ translated\ messages?\.$ ]] || fail "$catalog: $statistics"
    msgcmp "$catalog" "$template" || fail "$catalog lacks translations of the template"
    msgcmp --use-untranslated "$template" "$catalog" ||
      fail "$catalog translates texts that are not in the template"
    echo "$language: $statistics"
  done
}

case ${1:-} in
  extract) extract "${2:?output file}" "${3:?version}" ;;
  update) update "${2:?version}" ;;
  compile) compile "${2:?catalog}" "${3:?output file}" ;;
  check) check ;;
  *) fail "usage: $0 extract|update|compile|check ..." ;;
esac
