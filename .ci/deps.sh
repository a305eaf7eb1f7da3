#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test the program:
# as root through apt-get; otherwise it names the packages in one line and fails.
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
command -v tmux >/dev/null || need+=(tmux)
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -e /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
if command -v clang++ >/dev/null &&
   [ ! -e "$(clang++ --print-resource-dir)/lib/linux/libclang_rt.fuzzer-x86_64.a" ]; then
  need+=(libclang-rt-dev)
fi
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" != 0 ]; then
  echo "missing packages: ${need[*]} (install them, or run this as root: apt-get install ${need[*]})" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q >&2
apt-get install -y -q "${need[@]}" >&2
