#!/usr/bin/env bash
# Builds kentra_core and its tests under ThreadSanitizer (no Qt) and runs the simulation tests,
# whose drawing and shading passes share their rows out to worker threads.
# Extra arguments go to the test binary (e.g. --gtest_filter=RunSimulation.*).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kentra-ccache}" CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
if [ ! -f build-core-tsan/build.ninja ]; then
  cmake -S . -B build-core-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKENTRA_CORE_ONLY=ON -DKENTRA_TSAN=ON -DKENTRA_BENCH=OFF >/dev/null
fi
cmake --build build-core-tsan -j "$(nproc)" --target kentra_core_tests
filter='--gtest_filter=RunSimulation.*:Yarnmap.*:Tricot.*:TreatmentPass.*:RunIn*.*'
for a in "$@"; do
  case "$a" in --gtest_filter=*) filter="$a" ;; esac
done
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  build-core-tsan/tests/kentra_core_tests "$filter" "$@"
