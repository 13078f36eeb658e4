#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each briefly over its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-15}"
. tools/fuzz-common.sh
fuzz_build build-fuzz
shopt -s nullglob
status=0
for fuzzer in build-fuzz/fuzz/*; do
  [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus=$(mktemp -d)
  # Seeds: the target's own corpus and seed files, plus the samples and all test data.
  fuzz_seed "$name" "$corpus"
  for seed in examples/* tests/data/*/*; do
    [ -f "$seed" ] && cp "$seed" "$corpus/" 2>/dev/null || true
  done
  echo "fuzzing $name for ${seconds}s over $(ls "$corpus" | wc -l) seeds"
  # shellcheck disable=SC2046 # the flags are meant to split
  if ! "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 $(fuzz_flags "$name") -print_final_stats=0 \
       "$corpus" >"build-fuzz/$name.log" 2>&1; then
    echo "FUZZ FAILURE in $name:"; tail -40 "build-fuzz/$name.log"; status=1
  fi
  rm -rf "$corpus"
done
exit $status
