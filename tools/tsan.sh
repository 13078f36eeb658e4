#!/usr/bin/env bash
# ThreadSanitizer over the simulation tests, whose drawing and shading passes share their rows
# out to worker threads.
#
# Default (quick): the simulation sources that run on the workers and their tests are compiled
# with -fsanitize=thread and linked against the Release core of build/ (tools/build.sh builds it
# first); the rest of core runs uninstrumented, as the C++ runtime does.
# --full: the whole core and its tests under ThreadSanitizer in build-core-tsan (no Qt), as
# tools/core-sanitized.sh does for ASan and UBSan; takes a while on a small machine.
# Other arguments go to the test binary. The default filter covers the simulation tests and the
# simulation run on a thread of its own as the window runs it (SimulationThread), but leaves out
# the 5000-course design, the same code on far more rows, which takes over ten minutes under
# ThreadSanitizer here (name it with --gtest_filter to include it).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kentra-ccache}" CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
filter='--gtest_filter=BandPool.*:Yarnmap.*:RunSimulation.*:SimulationThread.*:TreatmentPass.*:Tricot.*:RunIn*.*-RunSimulation.LargeDesignIsTheSameOnEveryThreadCount'
full=0
args=()
for a in "$@"; do
  case "$a" in
  --full) full=1 ;;
  --gtest_filter=*) filter="$a" ;;
  *) args+=("$a") ;;
  esac
done
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"

if [ "$full" = 1 ]; then
  if [ ! -f build-core-tsan/build.ninja ]; then
    cmake -S . -B build-core-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKENTRA_CORE_ONLY=ON -DKENTRA_TSAN=ON -DKENTRA_BENCH=OFF >/dev/null
  fi
  cmake --build build-core-tsan -j "$(nproc)" --target kentra_core_tests
  exec build-core-tsan/tests/kentra_core_tests "$filter" "${args[@]}"
fi

tools/build.sh --target kentra_core kentra_test_support
out=build/tsan-sim
mkdir -p "$out"
cc="g++"
command -v ccache >/dev/null && cc="ccache g++"
flags=(-std=c++20 -O1 -g -fsanitize=thread -fno-omit-frame-pointer -ffp-contract=off -Isrc -Itests
  $(pkg-config --cflags Magick++))
sources=(src/core/simulation/*.cpp src/core/bar_setup/treatment_pass.cpp
  tests/core/simulation/*.cpp tests/core/bar_setup/treatment_pass_test.cpp)
objects=()
for s in "${sources[@]}"; do objects+=("$out/$(echo "$s" | tr '/' '_').o"); done
for s in "${sources[@]}"; do
  o="$out/$(echo "$s" | tr '/' '_').o"
  if [ ! -f "$o" ] || [ "$s" -nt "$o" ] || [ -n "$(find src/core/simulation src/core/bar_setup tests/core/simulation -name '*.h' -newer "$o" | head -n 1)" ]; then
    echo "$cc ${flags[*]} -c $s -o $o"
  fi
done | xargs -r -P "$(nproc)" -I{} sh -c '{}'
g++ -fsanitize=thread -o "$out/simulation_tsan_tests" "${objects[@]}" build/src/core/libkentra_core.a \
  build/tests/libkentra_test_support.a -lgtest_main -lgtest $(pkg-config --libs Magick++) -lpng -ljpeg -lisal -lz -lpthread
exec "$out/simulation_tsan_tests" "$filter" "${args[@]}"
