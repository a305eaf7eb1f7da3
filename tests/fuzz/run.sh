#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs them for a bounded time.
#
#   tests/fuzz/run.sh [SECONDS [JOBS]]   (defaults FUZZ_SECONDS, else 600,
#                                         and FUZZ_JOBS, else 1)
#
# Three targets: conversion (the whole engine over a setup), finish (the
# finish step over a setup, its diff against its output) and dialogue (the
# answers to the dialogue, in a directory of a few files). FUZZ_TARGETS
# names those to run (default all); the time is split evenly among them.
# With more than one job a run forks that many workers, which share the
# corpus; a crash, a hang (over 2 s), a leak or a sanitizer report in any of
# them ends the run with a failure and leaves the input in
# build-fuzz/findings. The conversion and finish corpora start from every
# whole-setup case of tests/golden, each under the answer choices that
# matter most (for finish also with handles named); the dialogue corpus
# from tests/fuzz/dialogue_seeds; each keeps what earlier runs found. Every directory the targets make is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-${FUZZ_SECONDS:-600}}
jobs=${2:-${FUZZ_JOBS:-1}}
read -r -a targets <<<"${FUZZ_TARGETS:-conversion finish dialogue}"
if ! command -v clang++ >/dev/null; then
  echo "clang++ is not installed: no fuzzing" >&2
  exit 0
fi
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANEL_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target korvanel_fuzz korvanel_finish_fuzz korvanel_dialogue_fuzz >/dev/null
mkdir -p build-fuzz/findings

corpus=build-fuzz/corpus
mkdir -p "$corpus"
for setup in tests/golden/*/setup.sps; do
  name=$(basename "$(dirname "$setup")")
  # First byte: the answers (see conversion_fuzz.cpp); 0x13 types a blanks value.
  for choice in 00 01 02 05; do
    { printf "\\x$choice"; cat "$setup"; } >"$corpus/$name-$choice"
  done
  { printf '\x13 99 \n'; cat "$setup"; } >"$corpus/$name-13"
done
# For finish the bits 5-7 give the handles files of 8, 56 and 60 bytes.
mkdir -p build-fuzz/finish-corpus
for setup in tests/golden/*/setup.sps; do
  name=$(basename "$(dirname "$setup")")
  for choice in 00 21 61 a0; do
    { printf "\x$choice"; cat "$setup"; } >"build-fuzz/finish-corpus/$name-$choice"
  done
done
mkdir -p build-fuzz/dialogue-corpus
cp tests/fuzz/dialogue_seeds/* build-fuzz/dialogue-corpus/

# The targets make their directories under a private one of this run,
# in memory where there is such a place, removed however the run ends.
base=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; fi
work=$(mktemp -d "$base/korvanel-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work

share=$((seconds / ${#targets[@]}))
[ "$share" -ge 1 ] || share=1
status=0
for target in "${targets[@]}"; do
  case $target in
    conversion) binary=korvanel_fuzz dict=conversion.dict max_len=8192 corpus=build-fuzz/corpus ;;
    finish) binary=korvanel_finish_fuzz dict=conversion.dict max_len=8192 corpus=build-fuzz/finish-corpus ;;
    dialogue) binary=korvanel_dialogue_fuzz dict=dialogue.dict max_len=2048 corpus=build-fuzz/dialogue-corpus ;;
    *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
  esac
  options=(-max_total_time="$share" -timeout=2 -rss_limit_mb=2048 -max_len="$max_len"
           -dict="tests/fuzz/$dict" -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target-")
  if [ "$jobs" -gt 1 ]; then
    options+=(-fork="$jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
  fi
  log=build-fuzz/$target.log
  target_status=0
  "build-fuzz/$binary" "${options[@]}" "$corpus" >"$log" 2>&1 || target_status=$?
  # The last progress line carries the executions and the coverage (cov: ft:).
  echo "$target: $(grep -E '^#[0-9]+' "$log" | tail -n 1)"
  grep -E '^stat::|^INFO: exiting|^Done ' "$log" || true
  if [ "$target_status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzzing $target failed (status $target_status): see $log and build-fuzz/findings" >&2
    status=$target_status
  fi
  echo "$target corpus: $(find "$corpus" -type f | wc -l) inputs"
done
exit "$status"
