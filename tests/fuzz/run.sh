#!/usr/bin/env bash
# Builds the fuzz target with clang and runs it for a bounded time.
#
#   tests/fuzz/run.sh [SECONDS]     (default FUZZ_SECONDS, else 600)
#
# The corpus starts from every whole-setup case of tests/golden, each under
# the four answer choices that matter most.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-${FUZZ_SECONDS:-600}}
if ! command -v clang++ >/dev/null; then
  echo "clang++ is not installed: no fuzzing" >&2
  exit 0
fi
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANEL_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target korvanel_fuzz >/dev/null
corpus=build-fuzz/corpus
mkdir -p "$corpus"
for setup in tests/golden/*/setup.sps; do
  name=$(basename "$(dirname "$setup")")
  for choice in 0 1 2 5; do
    { printf "\\x$(printf %02x "$choice")"; cat "$setup"; } >"$corpus/$name-$choice"
  done
done
mkdir -p build-fuzz/findings
build-fuzz/korvanel_fuzz "$corpus" -max_total_time="$seconds" -timeout=2 -rss_limit_mb=2048 \
  -max_len=8192 -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ 2>&1 | tail -n 30
