#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test the program:
# as root through apt-get; otherwise it names the packages in one line and fails.
# A browser for the test of the review pages and PSPP for the test of the
# finished setups are installed where they can be; without one its test
# is skipped, so their install never fails the run.
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
command -v tmux >/dev/null || need+=(tmux)
command -v patch >/dev/null || need+=(patch)
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -e /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
if command -v clang++ >/dev/null &&
   [ ! -e "$(clang++ --print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a" ]; then
  need+=(libclang-rt-dev)
fi
want=()
command -v chromium >/dev/null || want+=(chromium)
command -v pspp >/dev/null || want+=(pspp)
[ ${#need[@]} -eq 0 ] && [ ${#want[@]} -eq 0 ] && exit 0
if [ "$(id -u)" != 0 ]; then
  [ ${#need[@]} -eq 0 ] && exit 0
  echo "missing packages: ${need[*]} (install them, or run this as root: apt-get install ${need[*]})" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -q >&2
  apt-get install -y -q "${need[@]}" >&2
else
  apt-get update -q >&2 || true
fi
# Each on its own, so that one that cannot be had leaves the other.
for package in "${want[@]}"; do
  if ! apt-get install -y -q "$package" >&2; then
    case "$package" in
      chromium) echo "could not install chromium: the browser test of the review pages will be skipped" >&2 ;;
      pspp) echo "could not install pspp: the test of the finished setups in PSPP will be skipped" >&2 ;;
    esac
  fi
done
