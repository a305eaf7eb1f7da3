#!/usr/bin/env bash
# Builds the fuzz target with clang and runs it for a bounded time.
#
#   tests/fuzz/run.sh [SECONDS [JOBS]]   (defaults FUZZ_SECONDS, else 600,
#                                         and FUZZ_JOBS, else 1)
#
# With more than one job the run forks that many workers, which share the
# corpus; a crash, a hang (over 2 s), a leak or a sanitizer report in any of
# them ends the run with a failure and leaves the input in
# build-fuzz/findings. The corpus starts from every whole-setup case of
# tests/golden, each under the answer choices that matter most, and keeps
# what earlier runs found.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-${FUZZ_SECONDS:-600}}
jobs=${2:-${FUZZ_JOBS:-1}}
if ! command -v clang++ >/dev/null; then
  echo "clang++ is not installed: no fuzzing" >&2
  exit 0
fi
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANEL_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target korvanel_fuzz >/dev/null
corpus=build-fuzz/corpus
mkdir -p "$corpus" build-fuzz/findings
for setup in tests/golden/*/setup.sps; do
  name=$(basename "$(dirname "$setup")")
  # First byte: the answers (see conversion_fuzz.cpp); 0x13 types a blanks value.
  for choice in 00 01 02 05; do
    { printf "\\x$choice"; cat "$setup"; } >"$corpus/$name-$choice"
  done
  { printf '\x13 99 \n'; cat "$setup"; } >"$corpus/$name-13"
done
# Scratch directories in memory where there is such a place: the target
# creates and removes files on every run.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
options=(-max_total_time="$seconds" -timeout=2 -rss_limit_mb=2048 -max_len=8192
         -dict=tests/fuzz/conversion.dict -print_final_stats=1 -artifact_prefix=build-fuzz/findings/)
if [ "$jobs" -gt 1 ]; then
  options+=(-fork="$jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
fi
log=build-fuzz/fuzz.log
status=0
build-fuzz/korvanel_fuzz "${options[@]}" "$corpus" >"$log" 2>&1 || status=$?
# The last progress line carries the executions and the coverage (cov: ft:).
grep -E '^#[0-9]+' "$log" | tail -n 1
grep -E '^stat::|^INFO: exiting|^Done ' "$log" || true
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  echo "fuzzing failed (status $status): see $log and build-fuzz/findings" >&2
fi
echo "corpus: $(find "$corpus" -type f | wc -l) inputs"
exit "$status"
