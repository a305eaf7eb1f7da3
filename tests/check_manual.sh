#!/usr/bin/env bash
# The manual page against the program: every long option that --help shows
# is described in the page, and every option the page describes is one that
# --help shows; an install into a fresh prefix puts the program and the page
# where the PATH and man(1) look for them.
#
#   tests/check_manual.sh PROGRAM PAGE BUILD_DIR
set -euo pipefail
program=$1 page=$2 build=$3

help_options=$("$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
# In the page an option is written with escaped hyphens: \-\-name.
page_options=$(grep -oE -- '\\-\\-[a-z][a-z\\-]*' "$page" | sed 's/\\-/-/g' | sort -u)
status=0
missing=$(comm -23 <(echo "$help_options") <(echo "$page_options"))
extra=$(comm -13 <(echo "$help_options") <(echo "$page_options"))
if [ -n "$missing" ]; then
  echo "options shown by --help but not described in $page:" $missing >&2
  status=1
fi
if [ -n "$extra" ]; then
  echo "options described in $page that --help does not show:" $extra >&2
  status=1
fi

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/korvanel share/man/man1/korvanel.1; do
  [ -f "$prefix/$f" ] || { echo "cmake --install put no $f into the prefix" >&2; status=1; }
done
[ -x "$prefix/bin/korvanel" ] && ! "$prefix/bin/korvanel" --version | grep -q KORVANEL && {
  echo "the installed program does not run" >&2
  status=1
}
if ! command -v man >/dev/null; then
  echo "man is not installed: the page's formatting is not checked" >&2
elif [ -f "$prefix/share/man/man1/korvanel.1" ]; then
  # The page must format without a warning of the formatter.
  warnings=$(MANWIDTH=80 man -l --warnings "$prefix/share/man/man1/korvanel.1" 2>&1 >/dev/null || true)
  if [ -n "$warnings" ]; then
    echo "man reports on the page: $warnings" >&2
    status=1
  fi
fi
exit $status
