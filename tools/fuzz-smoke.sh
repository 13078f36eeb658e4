#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each briefly over its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-15}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kentra-ccache}" CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKENTRA_FUZZ=ON -DKENTRA_CORE_ONLY=ON -DKENTRA_TESTS=OFF -DKENTRA_BENCH=OFF >/dev/null
fi
cmake --build build-fuzz -j "$(nproc)"
shopt -s nullglob
status=0
for fuzzer in build-fuzz/fuzz/*; do
  [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus=$(mktemp -d)
  # Seeds: the samples, the test data of the matching area and anything under fuzz/corpus/<name>.
  for seed in examples/* tests/data/*/* fuzz/corpus/"$name"/*; do
    [ -f "$seed" ] && cp "$seed" "$corpus/" 2>/dev/null || true
  done
  echo "fuzzing $name for ${seconds}s over $(ls "$corpus" | wc -l) seeds"
  if ! "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=1048576 -print_final_stats=0 \
       "$corpus" >"build-fuzz/$name.log" 2>&1; then
    echo "FUZZ FAILURE in $name:"; tail -40 "build-fuzz/$name.log"; status=1
  fi
  rm -rf "$corpus"
done
exit $status
