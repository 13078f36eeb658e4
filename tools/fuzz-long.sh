#!/usr/bin/env bash
# Long fuzzing: every target (or the ones named) for SECONDS each (or until RUNS inputs, 10 million
# unless given), JOBS targets at a time, with a 64 MB allocation limit and a 2 s timeout, over a
# corpus kept in build-fuzz/long/<target>/corpus (seeded from the target's options). Then the line
# coverage of each target's reading code from that corpus, measured with a coverage build
# (build-fuzz-cov, tools/fuzz-coverage.py). Prints one table; findings are left in
# build-fuzz/long/<target>/findings and the lines never run in build-fuzz/long/<target>/uncovered.txt.
# Usage: tools/fuzz-long.sh [-j JOBS] [-r RUNS] SECONDS [target...]
#   SECONDS 0: only the coverage of the kept corpora.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=1 runs_cap=10000000
while getopts "j:r:" opt; do
  case $opt in
    j) jobs=$OPTARG ;;
    r) runs_cap=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
seconds=${1:?usage: tools/fuzz-long.sh [-j JOBS] [-r RUNS] SECONDS [target...]}
shift
. tools/fuzz-common.sh
for tool in llvm-profdata llvm-cov; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (Debian package llvm)" >&2; exit 2; }
done
fuzz_build build-fuzz >/dev/null
fuzz_build build-fuzz-cov -DKENTRA_FUZZ_COVERAGE=ON >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for fuzzer in build-fuzz/fuzz/*; do
    [ -f "$fuzzer" ] && [ -x "$fuzzer" ] && targets+=("$(basename "$fuzzer")")
  done
fi

table=build-fuzz/long/table.txt
mkdir -p build-fuzz/long

# fuzz_one TARGET: the fuzzing run of one target, its log in build-fuzz/long/TARGET/log.
fuzz_one() {
  local name=$1 work=build-fuzz/long/$1
  mkdir -p "$work/findings"
  fuzz_seed "$name" "$work/corpus"
  echo "fuzzing $name for ${seconds}s or $runs_cap runs" >&2
  # shellcheck disable=SC2046 # the flags are meant to split
  build-fuzz/fuzz/"$name" -max_total_time="$seconds" -runs="$runs_cap" -malloc_limit_mb=64 \
    -rss_limit_mb=2048 -timeout=2 $(fuzz_flags "$name") -print_final_stats=1 \
    -artifact_prefix="$work/findings/" "$work/corpus" >"$work/log" 2>&1 || true
}

if [ "$seconds" -gt 0 ]; then
  running=0
  for name in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
      wait -n || true
      running=$((running - 1))
    fi
    fuzz_one "$name" &
    running=$((running + 1))
  done
  wait
fi

printf '%-26s %12s %8s %9s %13s %8s\n' target runs runs/s findings "reader lines" "%" >"$table"
for name in "${targets[@]}"; do
  work=build-fuzz/long/$name
  mkdir -p "$work/findings" "$work/corpus"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" 2>/dev/null | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log" 2>/dev/null | tail -1)
  findings=$(find "$work/findings" -type f | wc -l)

  # Coverage: every corpus input run once by the coverage build; the lines of the reading code of
  # the target's sources (tools/fuzz-coverage.py).
  rm -f "$work"/cov.*
  # shellcheck disable=SC2046
  LLVM_PROFILE_FILE="$work/cov.profraw" build-fuzz-cov/fuzz/"$name" -runs=0 $(fuzz_flags "$name") \
    "$work/corpus" >"$work/cov.log" 2>&1 || true
  lines=- cover=-
  sources=$(fuzz_option "$name" sources)
  writers=$(fuzz_option "$name" writers)
  if [ -f "$work/cov.profraw" ] && [ -n "$sources" ]; then
    llvm-profdata merge -sparse "$work/cov.profraw" -o "$work/cov.profdata"
    # shellcheck disable=SC2086 # the sources are meant to split
    read -r covered total cover _ < <(python3 tools/fuzz-coverage.py build-fuzz-cov/fuzz/"$name" \
      "$work/cov.profdata" "$work/uncovered.txt" $sources ${writers:+--writers "$writers"})
    lines="$covered/$total"
  fi
  printf '%-26s %12s %8s %9s %13s %8s\n' "$name" "${runs:-?}" "${rate:-?}" "$findings" "$lines" "$cover" |
    tee -a "$table" >&2
done
echo
cat "$table"
