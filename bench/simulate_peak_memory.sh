#!/usr/bin/env bash
# Peak memory of `kentra-cli simulate` on the large design (6 bars, 5000 courses, 48-needle
# repeat) at zoom 4, against the finished picture's bytes plus the grid's (goal: at most 2x).
# The maximum resident size is the child's, from getrusage. Needs the benchmark and the
# command line built:  tools/build.sh --target simulation_bench kentra-cli
# Usage: bench/simulate_peak_memory.sh [threads...]   (default: 1 2)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
cli="$BUILD/bin/kentra-cli"
[ -x "$cli" ] || cli=$(find "$BUILD" -name kentra-cli -type f -perm -u+x | head -n 1)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sizes=$("$BUILD/bench/simulation_bench" --write-large "$tmp/large.trc")
picture=$(awk '/^picture/ {print $2}' <<<"$sizes")
grid=$(awk '/^grid/ {print $2}' <<<"$sizes")
echo "picture ${picture} bytes, grid ${grid} bytes"
threads=("$@")
[ ${#threads[@]} -gt 0 ] || threads=(1 2)
for t in "${threads[@]}"; do
  for ext in png bmp; do
    python3 - "$cli" "$tmp/large.trc" "$tmp/out.$ext" "$t" "$picture" "$grid" "$ext" <<'PY'
import resource, subprocess, sys, time
cli, design, out, threads, picture, grid, ext = sys.argv[1:]
t0 = time.monotonic()
subprocess.run([cli, "simulate", design, "-o", out, "--seed", "1", "--threads", threads], check=True)
wall = time.monotonic() - t0
ru = resource.getrusage(resource.RUSAGE_CHILDREN)
peak = ru.ru_maxrss * 1024  # kilobytes on Linux
base = int(picture) + int(float(grid))
print(f"threads {threads}, .{ext}: peak {peak / 2**20:.0f} MiB = {peak / base:.2f}x (picture + grid "
      f"{base / 2**20:.0f} MiB); {wall:.2f} s wall, {ru.ru_utime + ru.ru_stime:.2f} s CPU")
PY
  done
done
