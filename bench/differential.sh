#!/usr/bin/env bash
# Compares two builds of the program on many setups: for a change that must
# keep every output (a refactor, a speed-up).
#
#   bench/differential.sh OLD_BINARY NEW_BINARY [CORPUS_DIR...]
#
# Setups: every golden setup, every file of the CORPUS_DIRs (a fuzz corpus,
# for instance build-fuzz/corpus), and RANDOM_SETUPS (default 400) random
# setups of up to LINES (default 400) lines drawn from the golden setups and
# the benchmark fragments, some lines cut, spliced or sprinkled with odd bytes
# (VARIANT, default 1, picks one repeatable draw of them). Each setup is
# converted by both builds under four answer sets, through the plain console,
# each run in a directory of its own; compared are the screen, standard error,
# the exit status and every file left in the directory (names and bytes).
# JOBS (default nproc) runs go on at once; a run of more than 60 s is killed
# and counts as a difference. Prints the number of runs and of differences;
# exit status 1 when any differ, and the first 20 differences are kept in
# $KEEP (default /tmp/differential-diffs). The work is done by
# build/korvanel_differential_runner (bench/differential_runner.cpp), built
# here first.
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,20p' "$0"; exit 2; }
# The builds and corpora as named from where the script was called.
old=$(realpath "$1")
new=$(realpath "$2")
shift 2
corpora=()
for dir in "$@"; do corpora+=(--corpus "$(realpath "$dir")"); done
cd "$(dirname "$(realpath "$0")")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target korvanel_differential_runner >/dev/null

pool=()
for f in tests/golden/*/setup.sps bench/fragments/*.sps; do pool+=(--pool "$f"); done
exec build/korvanel_differential_runner \
  --random "${RANDOM_SETUPS:-${RANDOM_COUNT:-400}}" --lines "${LINES:-400}" --variant "${VARIANT:-1}" \
  --jobs "${JOBS:-$(nproc)}" --keep "${KEEP:-/tmp/differential-diffs}" \
  --answers $'SETUP.SPS\nSETUP.SPX\n1\n\nM\n' \
  --answers $'SETUP.SPS\nSETUP.SPX\n2\n\nM\n' \
  --answers $'SETUP.SPS\nSETUP.SPX\n1\n0\nI\n' \
  --answers $'SETUP.SPS\nSETUP.SPX\n2\n -9 \nI\n' \
  --golden tests/golden "${pool[@]}" ${corpora[@]+"${corpora[@]}"} \
  "$old" "$new"
