#!/usr/bin/env bash
# Times the batch on a generated tree of setups, side by side with the ways
# a user has without it, and measures the peak memory of a very large batch.
#
#   bench/batch.sh [COUNT] [SMALL]   (defaults 2000 and 100000)
#
# The tree: COUNT setups of 20 to 5,000 lines (sizes even on a log scale),
# drawn from every fragment of bench/fragments at the weights of
# bench/weights. Timed with hyperfine (RUNS runs, default 5), one command
# after the other in each round:
#   -j 1            the batch, one conversion at a time
#   -j N            the batch with N jobs (N = JOBS, default: nproc, at most 8)
#   dialogue loop   a shell loop over the setups answering the dialogue
#                   through the plain console, as a user would script it
#   sed             `sed -i -e 's/$/\r/'` over a copy of the tree
#   -j 1 shm, -j N shm   the batch with its scratch directories in /dev/shm
#                   (memory): what the scratch files cost where /tmp is a disk
# Then the peak memory (GNU time, %M) of one batch of SMALL setups of 20 to
# 40 lines with -j N.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-2000}
small=${2:-100000}
runs=${RUNS:-5}
jobs=${JOBS:-$(nproc)}
[ "$jobs" -gt 8 ] && jobs=8

command -v hyperfine >/dev/null || { echo "batch.sh needs hyperfine (Debian package hyperfine)" >&2; exit 1; }
make build >/dev/null
repo=$PWD
bin=$repo/build/korvanel
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fragments=()
for f in bench/fragments/*.sps; do
  w=$(awk -v n="$(basename "$f")" '$1 == n { print $2 }' bench/weights)
  fragments+=("$f@${w:-10}")
done
build/korvanel_make_setup --tree "$count" 20 5000 "$work/tree" "${fragments[@]}"
cd "$work"
echo "tree: $(find tree -name '*.sps' | wc -l) setups, $(cat tree/*/*.sps | wc -l) lines, $(du -sh tree | cut -f1)"

# The dialogue loop: each setup answered in its own directory, the output
# removed first so that no overwrite question comes.
cat >loop.sh <<LOOP
for f in tree/*/*.sps; do
  d=\${f%/*}; b=\${f##*/}; o=\${b%.sps}.spx
  rm -f "\$d/\${o^^}"
  (cd "\$d" && printf '%s\n%s\n\n\n\n' "\$b" "\$o" | "$bin" >/dev/null) || exit 1
done
LOOP

# Setups with syntax errors end the batch with status 1: hyperfine is told
# to let it pass, so it is checked here once.
"$bin" -q -O out tree && status=0 || status=$?
[ "$status" -le 1 ] || { echo "the batch failed (status $status)" >&2; exit 1; }
bash loop.sh
sed_command="find copy -name '*.sps' -exec sed -i -e 's/\$/\r/' {} +"
hyperfine -N -i --runs "$runs" --export-json times.json \
  --prepare "rm -rf out" --prepare "rm -rf out" --prepare "true" --prepare "bash -c 'rm -rf copy; cp -r tree copy'" \
  --prepare "rm -rf out" --prepare "rm -rf out" \
  --command-name="-j 1" "$bin -q -j 1 -O out tree" \
  --command-name="-j $jobs" "$bin -q -j $jobs -O out tree" \
  --command-name="dialogue loop" "bash loop.sh" \
  --command-name="sed" "bash -c \"$sed_command\"" \
  --command-name="-j 1 shm" "$bin -q -j 1 -O out --scratch-dir=/dev/shm tree" \
  --command-name="-j $jobs shm" "$bin -q -j $jobs -O out --scratch-dir=/dev/shm tree" \
  >/dev/null 2>&1
python3 - "$jobs" <<'PY'
import json, sys
n = sys.argv[1]
r = {x["command"]: sorted(x["times"])[len(x["times"]) // 2] for x in json.load(open("times.json"))["results"]}
for k in r: print(f"{k:14s} median {r[k]*1000:9.1f} ms")
one, many = r["-j 1"], r[f"-j {n}"]
print(f"-j 1 / sed {one / r['sed']:.2f}   speed-up -j {n} {one / many:.2f} (aim {0.6 * int(n):.1f})"
      f"   dialogue loop / -j 1 {r['dialogue loop'] / one:.1f}")
shm1, shmn = r["-j 1 shm"], r[f"-j {n} shm"]
print(f"scratch in /dev/shm: -j 1 / sed {shm1 / r['sed']:.2f}   speed-up -j {n} {shm1 / shmn:.2f}")
PY

rm -rf tree out copy
"$repo/build/korvanel_make_setup" --tree "$small" 20 40 small "${fragments[@]/#/$repo/}"
/usr/bin/time -f "%M" -o peak "$bin" -q -j "$jobs" -O out small || [ $? -le 1 ]
echo "peak memory of $small setups of 20 to 40 lines, -j $jobs: $(( $(tail -n 1 peak) / 1024 )) MiB"
