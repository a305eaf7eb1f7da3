#!/usr/bin/env bash
# Times a whole conversion of a large generated setup beside `cat` and
# `sed -e 's/$/\r/'` on the same file, and reports the peak memory.
#
#   bench/run.sh [LINES]      (default 1000000)
#   MIX=even bench/run.sh     every fragment at the same weight: the dense
#                             worst case of scratch files and errors
#
# The program is driven through its plain console, the dialogue answered
# from standard input as a user would type it. hyperfine is used where it
# is installed (Debian package hyperfine); otherwise each command is run
# RUNS times and the median is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-1000000}
runs=${RUNS:-10}

make build >/dev/null
bin=$PWD/build/korvanel
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The mix: every fragment, at the weight bench/weights gives it (default 10).
fragments=()
for f in bench/fragments/*.sps; do
  w=
  [ "${MIX:-}" = even ] || w=$(awk -v n="$(basename "$f")" '$1 == n { print $2 }' bench/weights)
  fragments+=("$f@${w:-10}")
done
build/korvanel_make_setup "$lines" "$work/BENCH.SPS" "${fragments[@]}"
answers=$'BENCH.SPS\nBENCH.SPX\n1\n\nM\n'
printf '%s' "$answers" >"$work/answers"
cd "$work"
echo "setup: $(wc -l <BENCH.SPS) lines, $(wc -c <BENCH.SPS) bytes"

convert="rm -f BENCH.SPX; $bin <answers >/dev/null"
if command -v hyperfine >/dev/null; then
  hyperfine -N --warmup 2 --runs "$runs" --export-json times.json \
    -n korvanel "bash -c '$convert'" \
    -n cat "bash -c 'cat BENCH.SPS >CAT.OUT'" \
    -n sed "bash -c \"sed -e 's/\\\$/\\r/' BENCH.SPS >SED.OUT\"" >/dev/null
  python3 - <<'PY' 2>/dev/null || cat times.json
import json
r = {x["command"]: sorted(x["times"])[len(x["times"]) // 2] for x in json.load(open("times.json"))["results"]}
for k in r: print(f"{k:9s} median {r[k]*1000:9.1f} ms")
print(f"korvanel/cat {r['korvanel']/r['cat']:.2f}   korvanel/sed {r['korvanel']/r['sed']:.2f}")
PY
else
  median() {
    local t=()
    for _ in $(seq "$runs"); do
      local s=$(date +%s%N); bash -c "$1"; local e=$(date +%s%N)
      t+=($(( (e - s) / 1000000 )))
    done
    printf '%s\n' "${t[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
  }
  k=$(median "$convert"); c=$(median 'cat BENCH.SPS >CAT.OUT'); s=$(median "sed -e 's/\$/\r/' BENCH.SPS >SED.OUT")
  echo "korvanel median ${k} ms, cat ${c} ms, sed ${s} ms"
  awk -v k="$k" -v c="$c" -v s="$s" 'BEGIN { printf "korvanel/cat %.2f   korvanel/sed %.2f\n", k / (c ? c : 1), k / (s ? s : 1) }'
fi
rm -f BENCH.SPX
/usr/bin/time -f "peak memory %M KiB" "$bin" <answers >/dev/null 2>time.txt || true
grep "peak memory" time.txt || true
