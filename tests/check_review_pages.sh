#!/usr/bin/env bash
# The review pages in a real browser. A check over the golden setups and
# one whose cards hold markup writes its pages, and tests/review_pages.py
# loads them in headless Chromium and checks the DOM it dumps and a
# screenshot. The temporary directory is removed on every way out.
#
#   tests/check_review_pages.sh PROGRAM SOURCE_DIR [PNG]
#       the pages of a run of PROGRAM; PNG keeps the screenshot of the
#       setup page with the most items (doc/review-page.png for the README)
#   tests/check_review_pages.sh --pages DIR SOURCE_DIR
#       pages made beforehand: DIR holds review/, w.csv and r.json (the
#       run's worklist and report), setups (the run's setups, one a line)
#       and hostile (the name of the setup whose cards hold markup)
#   tests/check_review_pages.sh --fixture SOURCE_DIR
#       the hand-made pages of tests/review/ pass, and each fault put into
#       them fails the check with its message
#
# Exits 77 (skipped) where no browser is found, or where PROGRAM writes
# no review pages.
set -euo pipefail

mode=run
case "${1:-}" in
  --pages) mode=pages; pages=$(realpath "$2"); shift 2 ;;
  --fixture) mode=fixture; shift ;;
  *) program=$(realpath "$1"); shift ;;
esac
source_dir=$(realpath "$1")
png=${2:+$(realpath -m "$2")}

browser=${CHROMIUM:-}
[ -n "$browser" ] || browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "no chromium on the PATH (nor CHROMIUM set): the review pages are not checked in a browser"
  exit 77
fi
# The help is read whole first: grep -q would stop reading it, and the
# program's broken pipe would then make the test skip under pipefail.
if [ "$mode" = run ] && ! grep -q -- '--review' <<<"$("$program" --help)"; then
  echo "$program writes no review pages (no --review): the browser check is skipped"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check() {  # check DIR [PNG]: the pages made in DIR
  local profile
  profile=$(mktemp -d "$work/browser.XXXXXX")
  python3 "$source_dir/tests/review_pages.py" --browser "$browser" --pages "$1/review" \
    --worklist "$1/w.csv" --report "$1/r.json" --setups "$1/setups" --hostile "$(cat "$1/hostile")" \
    --work "$profile" ${2:+--screenshot "$2"}
}

case "$mode" in
  pages) check "$pages" ;;
  run)
    cd "$work"
    for setup in "$source_dir"/tests/golden/*/setup.sps; do
      name=$(basename "$(dirname "$setup")")
      mkdir -p "tree/$name"
      cp "$setup" "tree/$name/setup.sps"
      echo "tree/$name/setup.sps" >>setups
    done
    mkdir tree/hostile
    cp "$source_dir/tests/review/hostile.sps" tree/hostile/setup.sps
    echo tree/hostile/setup.sps >>setups
    echo tree/hostile/setup.sps >hostile
    status=0
    "$program" -n -O out tree --review review --worklist w.csv --report r.json >run.log 2>&1 || status=$?
    if [ "$status" -gt 1 ]; then
      echo "the run failed ($status):"; cat run.log; exit 1
    fi
    check "$work" "$png" ;;
  fixture)
    fixture="$source_dir/tests/review"
    cp -r "$fixture/pages" "$work/good"
    check "$work/good" >"$work/good.log" || { cat "$work/good.log"; echo "FAILED: the hand-made pages fail"; exit 1; }
    # Each fault: the file it is put into, the text replaced, its
    # replacement and what the check must say. Four are checked at a time.
    try_fault() {  # try_fault N FILE FROM TO SAYS: prints what went wrong
      local bad="$work/bad$1"
      cp -r "$fixture/pages" "$bad"
      FROM=$3 TO=$4 python3 -c '
import os, sys
p = sys.argv[1]; s = open(p, encoding="utf-8").read()
if os.environ["FROM"] not in s: sys.exit("fault not applicable: " + os.environ["FROM"])
open(p, "w", encoding="utf-8").write(s.replace(os.environ["FROM"], os.environ["TO"]))' "$bad/$2" || return 0
      if check "$bad" >"$bad.log" 2>&1; then
        echo "FAILED: the check passes pages where $2 has [$4] for [$3]"
      elif ! grep -qF -- "$5" "$bad.log"; then
        echo "FAILED: [$4] in $2: the check does not say [$5]:"; cat "$bad.log"
      fi
    }
    n=0
    while IFS='|' read -r file from to says; do
      [ -n "$file" ] && [ "${file:0:1}" != "#" ] || continue
      n=$((n + 1))
      try_fault $n "$file" "$from" "$to" "$says" >"$work/fault$n.out" 2>&1 &
      [ $((n % 4)) -ne 0 ] || wait
    done <"$fixture/faults"
    wait
    status=0
    for ((i = 1; i <= n; i++)); do
      if [ -s "$work/fault$i.out" ]; then cat "$work/fault$i.out"; status=1; fi
    done
    [ $status -ne 0 ] || echo "the hand-made pages pass, and every fault put into them fails the check"
    exit $status ;;
esac
