#!/usr/bin/env bash
# Shows that a conversion runs in bounded memory whatever the size of its
# input: converts a set of extreme setups and prints the peak memory of each
# (GNU time's %M, in KiB) beside its size and exit status.
#
#   bench/limits.sh [LINES [BYTES]]   (defaults 10000000 lines, 1 GiB)
#
# The cases: one line of BYTES bytes; the benchmark's command mix over LINES
# lines; and constructs that gather text over LINES continuation lines (a
# label with no slash, a value with no ")", a quoted literal left open, a
# condition with no relation, a file label); labels that stay just below the
# limit of such text; and a dialogue answer line of BYTES bytes. Peak memory under 10 MiB (10240 KiB) is the promise.
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-10000000}
bytes=${2:-1073741824}
limit_kib=${LIMIT_KIB:-10240}

make build >/dev/null
bin=$PWD/build/korvanel
if [ ! -x /usr/bin/time ]; then
  echo "GNU time (/usr/bin/time, Debian package time) is needed" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The setup of a case: a first line, then LINES copies of a continuation line.
gathering() {
  local first=$1 more=$2
  printf '%s\n' "$first"
  yes -- "$more" | head -n "$lines" || true  # yes ends on the closed pipe
  printf 'COMMENT        done\n'
}
# BYTES bytes of one letter, no line end.
long_run() {
  head -c "$bytes" /dev/zero | tr '\0' "$1"
}

failed=0
# convert NAME [ANSWERS]: converts IN.SPS, the dialogue answered by ANSWERS
# (default: file names, condensed, sysmis, missing) or, when ANSWERS is -, by
# the file answers as it stands; prints a row.
convert() {
  local name=$1 answers=${2:-$'IN.SPS\nOUT.SPX\n1\n\nM\n'}
  if [ "$answers" != - ]; then printf '%s' "$answers" >"$work/answers"; fi
  rm -f "$work/OUT.SPX"
  local status=0
  (cd "$work" && /usr/bin/time -f %M -o time.txt "$bin" <answers >screen 2>errors) || status=$?
  local kib
  kib=$(tail -n 1 "$work/time.txt")
  local verdict=ok
  if [ "$status" -ne 0 ] || [ "$kib" -ge "$limit_kib" ]; then verdict=FAILED; failed=1; fi
  printf '%-28s %12s lines %14s bytes   peak %7s KiB   exit %s   %s\n' "$name" \
    "$(wc -l <"$work/IN.SPS")" "$(wc -c <"$work/IN.SPS")" "$kib" "$status" "$verdict"
  if [ "$status" -ne 0 ]; then cat "$work/errors" >&2; fi
}

{ printf 'COMPUTE        X = '; long_run A; printf '\n'; } >"$work/IN.SPS"
convert "one line of $bytes bytes"

make_setup=build/korvanel_make_setup
fragments=()
for f in bench/fragments/*.sps; do fragments+=("$f"); done
"$make_setup" "$lines" "$work/IN.SPS" "${fragments[@]}"
convert "command mix"

gathering 'VAR LABELS     X a label with no slash' '               and it goes on' >"$work/IN.SPS"
convert "var label, no slash"
gathering 'VALUE LABELS   X (1) a label with no slash' '               and it goes on' >"$work/IN.SPS"
convert "value label, no slash"
gathering 'PRINT FORMATS  X (1' '               2 3 4 5 6 7 8 9' >"$work/IN.SPS"
convert "print format, no )"
gathering 'ASSIGN MISSING X (1' '               2 3 4 5 6 7 8 9' >"$work/IN.SPS"
convert "assign missing, no )"
gathering "COMPUTE        X = 'open" '               the literal goes on' >"$work/IN.SPS"
convert "compute, quote left open"
gathering "IF             (X EQ 'open" '               the literal goes on' >"$work/IN.SPS"
convert "if, quote left open"
gathering "RECODE         X ('open" '               the literal goes on' >"$work/IN.SPS"
convert "recode, quote left open"
gathering 'SELECT IF      (A' '               B C D E F G H' >"$work/IN.SPS"
convert "condition, no relation"
gathering 'SAVE FILE      NAME a file label' '               and it goes on' >"$work/IN.SPS"
convert "save file label"

# Labels just below the limit, closed, each with its apostrophes doubled:
# the most a run ever holds at once.
for _ in $(seq 50); do
  printf 'VAR LABELS     X "\n'
  yes -- "               '\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'\"'" | head -n 2000 || true
  printf '               /\n'
done >"$work/IN.SPS"
convert "labels below the limit"

printf 'RUN NAME       SHORT\n' >"$work/IN.SPS"
{ long_run N; printf '\nIN.SPS\nOUT.SPX\n1\n\nM\n'; } >"$work/answers"
convert "file name answer of $bytes" -
{ printf 'IN.SPS\nOUT.SPX\n1\n'; long_run 9; printf '\nM\n'; } >"$work/answers"
convert "blanks answer of $bytes" -
exit "$failed"
