#!/usr/bin/env bash
# Times the batch on a generated tree of setups, side by side with the ways
# a user has without it, and measures the peak memory of a very large batch.
#
#   bench/batch.sh [COUNT] [SMALL]   (defaults 2000 and 100000)
#
# The tree: COUNT setups of 20 to 5,000 lines (sizes even on a log scale),
# drawn from every fragment of bench/fragments at the weights of
# bench/weights. Timed in RUNS rounds (default 7), every command once in
# each round, in turn, so that a machine shared with other work loads them
# alike; the medians over the rounds and their ratios are printed:
#   sed             `sed -i -e 's/$/\r/'` over a copy of the tree
#   xargs sed       `find -print0 | xargs -0 -P 8 -n 64 sed -i` over a copy
#   -j 1, 2, 4, 8 and all processors   the batch with that many jobs
#   -j 1 lists, -j 8 lists   the same with --report and --worklist
#   old -j 1, old -j 8, with and without the lists   (OLD=BINARY) another
#                   build of the program, beside
#                   this one, for a change measured in the same rounds
#   dialogue loop   (LOOP=1) a shell loop answering the dialogue for each
#                   setup through the plain console, as a user would script it
# The file systems of the tree and of TMPDIR (the scratch directories) are
# printed with the figures. Then the peak memory (GNU time, %M) of one
# batch of SMALL setups of 20 to 40 lines with -j 8.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-2000}
small=${2:-100000}
runs=${RUNS:-7}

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

echo "tree on $(df -T . | awk 'NR == 2 { print $2 }'), TMPDIR ${TMPDIR:-/tmp} on $(df -T "${TMPDIR:-/tmp}" | awk 'NR == 2 { print $2 }'), $(nproc) processors"

# The dialogue loop: each setup answered in its own directory, the output
# removed first so that no overwrite question comes.
cat >loop.sh <<LOOP
for f in tree/*/*.sps; do
  d=\${f%/*}; b=\${f##*/}; o=\${b%.sps}.spx
  rm -f "\$d/\${o^^}"
  (cd "\$d" && printf '%s\n%s\n\n\n\n' "\$b" "\$o" | "$bin" >/dev/null) || exit 1
done
LOOP

# Setups with syntax errors end the batch with status 1: checked here once.
"$bin" -q -O out tree && status=0 || status=$?
[ "$status" -le 1 ] || { echo "the batch failed (status $status)" >&2; exit 1; }
rm -rf out

python3 - "$bin" "$runs" "$(nproc)" "${LOOP:-0}" "${OLD:-}" <<'PY'
import os, shutil, subprocess, sys, time
bin, runs, procs, loop, old = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "1", sys.argv[5]
def fresh_copy():
    shutil.rmtree("copy", ignore_errors=True)
    shutil.copytree("tree", "copy")
def no_out():
    shutil.rmtree("out", ignore_errors=True)
    for f in ("r.json", "w.csv"):
        if os.path.exists(f): os.remove(f)
rows = [("sed", fresh_copy, ["sh", "-c", "find copy -name '*.sps' -exec sed -i -e 's/$/\r/' {} +"]),
        ("xargs sed", fresh_copy, ["sh", "-c", "find copy -name '*.sps' -print0 | xargs -0 -P 8 -n 64 sed -i -e 's/$/\r/'"])]
for j in sorted({1, 2, 4, 8, procs}):
    rows.append((f"-j {j}", no_out, [bin, "-q", "-j", str(j), "-O", "out", "tree"]))
for j in (1, 8):
    rows.append((f"-j {j} lists", no_out, [bin, "-q", "-j", str(j), "-O", "out", "--report=r.json", "--worklist=w.csv", "tree"]))
if old:
    for j in (1, 8):
        rows.append((f"old -j {j}", no_out, [old, "-q", "-j", str(j), "-O", "out", "tree"]))
        rows.append((f"old -j {j} lists", no_out, [old, "-q", "-j", str(j), "-O", "out", "--report=r.json", "--worklist=w.csv", "tree"]))
if loop:
    rows.append(("dialogue loop", lambda: None, ["bash", "loop.sh"]))
times = {name: [] for name, _, _ in rows}
for _ in range(runs):
    for name, prepare, command in rows:
        prepare()
        start = time.perf_counter()
        status = subprocess.run(command, stdout=subprocess.DEVNULL).returncode
        times[name].append(time.perf_counter() - start)
        if status > 1: sys.exit(f"{name} failed with status {status}")
med = {k: sorted(v)[len(v) // 2] for k, v in times.items()}
for k, v in med.items(): print(f"{k:14s} median {v * 1000:9.1f} ms")
one, eight = med["-j 1"], med["-j 8"]
print(f"-j 1 / sed {one / med['sed']:.2f} (aim <= 0.9)   -j 1 / -j 8 {one / eight:.2f} (aim >= 5)"
      f"   -j 8 / xargs sed {eight / med['xargs sed']:.2f} (aim <= 1)")
print(f"with report and worklist: -j 1 {med['-j 1 lists'] / one:.2f}, -j 8 {med['-j 8 lists'] / eight:.2f} (aim <= 1.3)")
print(f"-j {procs} / -j 8 {med[f'-j {procs}'] / eight:.2f}")
if old:
    print(f"old / new: -j 1 {med['old -j 1'] / one:.2f}, -j 8 {med['old -j 8'] / eight:.2f}; with the lists "
          f"-j 1 {med['old -j 1 lists'] / med['-j 1 lists']:.2f}, -j 8 {med['old -j 8 lists'] / med['-j 8 lists']:.2f}")
if loop: print(f"dialogue loop / -j 1 {med['dialogue loop'] / one:.1f}")
PY

rm -rf tree out copy
"$repo/build/korvanel_make_setup" --tree "$small" 20 40 small "${fragments[@]/#/$repo/}"
/usr/bin/time -f "%M" -o peak "$bin" -q -j 8 -O out small || [ $? -le 1 ]
echo "peak memory of $small setups of 20 to 40 lines, -j 8: $(( $(tail -n 1 peak) / 1024 )) MiB"
