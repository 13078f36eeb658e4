#!/usr/bin/env bash
# Builds and tests kentra_core alone: no Qt anywhere on its include path, under ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kentra-ccache}" CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
# The same flags as tools/sanitize-all.sh, so the compiler cache serves the core objects to both.
cmake -S . -B build-core-san -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DKENTRA_CORE_ONLY=ON -DKENTRA_SANITIZE=ON -DKENTRA_BENCH=OFF >/dev/null
cmake --build build-core-san -j "$(nproc)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-core-san --output-on-failure -j "$(nproc)" --timeout 900
