#!/usr/bin/env bash
# The user-interface and command-line tests (and the programs they drive) under AddressSanitizer
# and UndefinedBehaviorSanitizer, offscreen, in build-san/. The core alone is tools/core-sanitized.sh.
# Leaks reported inside third-party libraries are suppressed in tools/lsan.supp (each with its
# reason); anything in our own code fails the run.
# Arguments go to both test binaries (for example --gtest_filter=...).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kentra-ccache}" CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
# -O1 with line tables only: about half the compile time of -O2 -g, and the reports still name
# file and line. tools/core-sanitized.sh compiles the core with the same flags, so the compiler
# cache serves the core objects to both.
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DKENTRA_SANITIZE=ON -DKENTRA_BENCH=OFF >/dev/null
cmake --build build-san -j "$(nproc)" --target kentra_ui_tests kentra_cli_tests kentra-cli kentra
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tools/ubsan.supp:${UBSAN_OPTIONS:-}"
status=0
for t in kentra_ui_tests kentra_cli_tests; do
  echo "== $t (ASan+UBSan)"
  build-san/tests/$t "$@" || status=1
done
exit $status
