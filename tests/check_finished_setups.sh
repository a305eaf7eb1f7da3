#!/usr/bin/env bash
# The finished setups in a real interpreter: tests/finished_setups.py
# converts the example and a choice of setups with --finish and a handles
# mapping to data files it makes, runs each finished file in PSPP, and
# fails on any error that no item of the worklist and no named difference
# of PSPP accounts for. The temporary directory is removed on every way out.
#
#   tests/check_finished_setups.sh PROGRAM SOURCE_DIR
#   tests/check_finished_setups.sh --fixture SOURCE_DIR
#       the hand-made finished file of tests/finished sorts as it must,
#       and each fault put into it, its worklist or a run fails the check
#
# Exits 77 (skipped) where no pspp is on the PATH, or where PROGRAM has
# no --finish.
set -euo pipefail

mode=run
if [ "${1:-}" = --fixture ]; then
  mode=fixture; shift
else
  program=$(realpath "$1"); shift
fi
source_dir=$(realpath "$1")

if ! command -v pspp >/dev/null; then
  echo "no pspp on the PATH (.ci/deps.sh installs it as root): the finished setups are not run in an interpreter"
  exit 77
fi
# The help is read whole first: grep -q would stop reading it, and the
# program's broken pipe would then make the test skip under pipefail.
if [ "$mode" = run ] && ! grep -q -- '--finish' <<<"$("$program" --help)"; then
  echo "$program has no --finish: the finished setups are not run in an interpreter"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$mode" = fixture ]; then
  python3 "$source_dir/tests/finished_setups.py" --fixture --source "$source_dir" --work "$work"
else
  python3 "$source_dir/tests/finished_setups.py" --program "$program" --source "$source_dir" --work "$work"
fi
