#!/usr/bin/env bash
# Long fuzzing: every target (or the ones named) for SECONDS each, one at a time, with a 64 MB
# allocation limit and a 2 s timeout, over a corpus kept in build-fuzz/long/<target>/corpus (seeded
# from the target's options). Then the line coverage of each target's reader sources from that
# corpus, measured with a coverage build (build-fuzz-cov). Prints one table; findings are left in
# build-fuzz/long/<target>/findings and the lines never run in build-fuzz/long/<target>/uncovered.txt.
# Usage: tools/fuzz-long.sh SECONDS [target...]   (SECONDS 0: only the coverage of the kept corpora)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: tools/fuzz-long.sh SECONDS [target...]}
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
printf '%-26s %12s %8s %9s %9s\n' target runs runs/s findings "lines %" >"$table"
for name in "${targets[@]}"; do
  work=build-fuzz/long/$name
  mkdir -p "$work/findings"
  fuzz_seed "$name" "$work/corpus"
  if [ "$seconds" -gt 0 ]; then
    echo "fuzzing $name for ${seconds}s" >&2
    # shellcheck disable=SC2046 # the flags are meant to split
    build-fuzz/fuzz/"$name" -max_total_time="$seconds" -malloc_limit_mb=64 -rss_limit_mb=2048 -timeout=2 \
      $(fuzz_flags "$name") -print_final_stats=1 -artifact_prefix="$work/findings/" "$work/corpus" \
      >"$work/log" 2>&1 || true
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log" | tail -1)
  findings=$(find "$work/findings" -type f | wc -l)

  # Coverage: every corpus input run once by the coverage build; the line figures of the target's
  # reader sources summed from the report.
  rm -f "$work"/cov.*
  # shellcheck disable=SC2046
  LLVM_PROFILE_FILE="$work/cov.profraw" build-fuzz-cov/fuzz/"$name" -runs=0 $(fuzz_flags "$name") \
    "$work/corpus" >"$work/cov.log" 2>&1 || true
  cover=-
  sources=$(fuzz_option "$name" sources)
  if [ -f "$work/cov.profraw" ] && [ -n "$sources" ]; then
    llvm-profdata merge -sparse "$work/cov.profraw" -o "$work/cov.profdata"
    llvm-cov report build-fuzz-cov/fuzz/"$name" -instr-profile="$work/cov.profdata" >"$work/coverage.txt"
    cover=$(awk -v want=" $sources " 'index(want, " " $1 " ") { lines += $8; missed += $9 }
      END { if (lines) printf "%.1f%%", 100 * (lines - missed) / lines; else print "-" }' "$work/coverage.txt")
    # Lines of those sources with a count of zero, as "file:line: text".
    llvm-cov show build-fuzz-cov/fuzz/"$name" -instr-profile="$work/cov.profdata" -show-line-counts \
      -use-color=false |
      awk -v root="$PWD/" -v want=" $sources " '
        /^\/.*:$/ { file = substr($0, 1, length($0) - 1); sub(root, "", file); keep = index(want, " " file " "); next }
        keep && /^ *[0-9]+\| *0\|/ { n = $0; sub(/\|.*/, "", n); gsub(/ /, "", n); t = $0; sub(/^[^|]*\|[^|]*\|/, "", t); print file ":" n ":" t }' \
      >"$work/uncovered.txt"
  fi
  printf '%-26s %12s %8s %9s %9s\n' "$name" "${runs:-?}" "${rate:-?}" "$findings" "$cover" | tee -a "$table" >&2
done
echo
cat "$table"
