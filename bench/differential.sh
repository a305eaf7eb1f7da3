#!/usr/bin/env bash
# Compares two builds of the program on many setups: for a change that must
# keep every output (a refactor, a speed-up).
#
#   bench/differential.sh OLD_BINARY NEW_BINARY [CORPUS_DIR...]
#
# Setups: every golden setup, every file of the CORPUS_DIRs (a fuzz corpus,
# for instance build-fuzz/corpus), and RANDOM (default 400) random setups of
# up to LINES (default 400) lines drawn from the golden setups and the
# benchmark fragments, some lines cut, spliced or sprinkled with odd bytes
# (VARIANT, default 1, picks one repeatable draw of them). Each setup is converted by both
# builds under four answer sets, through the plain console, each run in a
# directory of its own; compared are the screen, standard error, the exit
# status and every file left in the directory (names and bytes). Prints the
# number of runs and of differences; exit status 1 when any differ, and the
# first few differences are kept in $KEEP (default /tmp/differential-diffs).
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,16p' "$0"; exit 2; }
# The builds and corpora as named from where the script was called.
old=$(realpath "$1")
new=$(realpath "$2")
shift 2
corpora=()
for dir in "$@"; do corpora+=("$(realpath "$dir")"); done
cd "$(dirname "$(realpath "$0")")/.."
random=${RANDOM_SETUPS:-${RANDOM_COUNT:-400}}
lines=${LINES:-400}
variant=${VARIANT:-1}
keep=${KEEP:-/tmp/differential-diffs}
jobs=${JOBS:-$(nproc)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/setups"
n=0
for f in tests/golden/*/setup.sps; do
  cp "$f" "$work/setups/golden-$(basename "$(dirname "$f")")"
done
for dir in ${corpora[@]+"${corpora[@]}"}; do
  for f in "$dir"/*; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    cp "$f" "$work/setups/corpus-$n"
  done
done
python3 - "$work/setups" "$random" "$lines" "$variant" tests/golden/*/setup.sps bench/fragments/*.sps <<'PY'
import random, sys
out, count, lines, variant = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
pool = []
for name in sys.argv[5:]:
    pool.extend(open(name, "rb").read().split(b"\n"))
rng = random.Random(variant)
odd = [b"\t", b"\r", b"\x00", b"\x1a", b"'", b'"', b"(", b")", b"/", b"=", b",", b" ", b"\xff", b".", b"-"]
for i in range(count):
    body = []
    start = rng.randrange(len(pool))
    for _ in range(rng.randint(1, lines)):
        if rng.random() < 0.7:
            line = pool[start % len(pool)]
            start += 1
        else:
            start = rng.randrange(len(pool))
            line = pool[start]
        r = rng.random()
        if r < 0.05:
            line = line[: rng.randint(0, len(line))]
        elif r < 0.10:
            at = rng.randint(0, len(line))
            line = line[:at] + rng.choice(odd) + line[at:]
        elif r < 0.13:
            other = rng.choice(pool)
            line = line[: rng.randint(0, len(line))] + other[rng.randint(0, len(other)):]
        elif r < 0.15:
            line = line + b" " * rng.randint(0, 90) + rng.choice(pool)
        body.append(line)
    open(f"{out}/random-{i}", "wb").write(b"\n".join(body) + (b"\n" if rng.random() < 0.9 else b""))
PY

# One run: setup, answer set, binary, where to put the record.
cat >"$work/one.sh" <<'SH'
#!/usr/bin/env bash
setup=$1 answers=$2 bin=$3 record=$4
dir=$(mktemp -d)
cp "$setup" "$dir/SETUP.SPS"
cd "$dir"
status=0
timeout 60 "$bin" <"$answers" >screen 2>stderr || status=$?
{
  echo "status $status"
  for f in *; do
    printf '%s %s\n' "$(sha1sum <"$f" | cut -c1-40)" "$f"
  done
} >"$record"
cd / && rm -rf "$dir"
SH
chmod +x "$work/one.sh"
printf 'SETUP.SPS\nSETUP.SPX\n1\n\nM\n' >"$work/answers-1"
printf 'SETUP.SPS\nSETUP.SPX\n2\n\nM\n' >"$work/answers-2"
printf 'SETUP.SPS\nSETUP.SPX\n1\n0\nI\n' >"$work/answers-3"
printf 'SETUP.SPS\nSETUP.SPX\n2\n -9 \nI\n' >"$work/answers-4"

mkdir -p "$work/old" "$work/new"
for s in "$work"/setups/*; do
  for a in 1 2 3 4; do
    b=$(basename "$s")
    echo "$s $work/answers-$a $old $work/old/$b-$a"
    echo "$s $work/answers-$a $new $work/new/$b-$a"
  done
done | xargs -P "$jobs" -L 1 "$work/one.sh"

runs=0
diffs=0
rm -rf "$keep"
mkdir -p "$keep"
for r in "$work"/old/*; do
  b=$(basename "$r")
  runs=$((runs + 1))
  if ! cmp -s "$r" "$work/new/$b"; then
    diffs=$((diffs + 1))
    if [ "$diffs" -le 20 ]; then
      setup=${b%-*}
      cp "$work/setups/$setup" "$keep/$setup"
      diff "$r" "$work/new/$b" >"$keep/$b.diff" || true
    fi
  fi
done
setups=$(find "$work/setups" -type f | wc -l)
echo "differential: $setups setups x 4 answer sets = $runs runs per build; $diffs differ"
[ "$diffs" -eq 0 ] || { echo "first differences kept in $keep" >&2; exit 1; }
