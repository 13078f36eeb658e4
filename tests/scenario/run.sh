#!/usr/bin/env bash
# Runs one scenario with the real desktop program on its own X server (Xvfb) under a real window
# manager (openbox), driven with xdotool as a user would:
#   tests/scenario/run.sh SCENARIO WIDTHxHEIGHT KENTRA_BINARY
# SCENARIO names tests/scenario/SCENARIO.sh. With KENTRA_SCENARIO_SHOTS=DIR the pictures the
# scenario takes are kept there as SCENARIO-WIDTHxHEIGHT-NAME.png.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
scenario=$1 size=$2 kentra=$3
export SCREEN_W=${size%x*} SCREEN_H=${size#*x} SCENARIO="$scenario-$size" KENTRA="$kentra" ROOT="$root"
for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (tools/setup-deps.sh)"; exit 77; }
done

scratch=$(mktemp -d)
export SCRATCH=$scratch
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A display of our own: the server picks a free number and tells it, so parallel runs never meet.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "Xvfb did not start"; cat "$scratch/xvfb.log"; exit 1; }
export DISPLAY=":$(head -1 "$scratch/display")"

openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done

# A new user's settings; the designs folder holds the samples.
export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_STATE_HOME=$scratch/state
export XDG_RUNTIME_DIR=$scratch/run LANG=C.UTF-8 QT_QPA_PLATFORM=xcb KENTRA_WIDGET_MAP=$scratch/widgets
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME/kentra/tricot" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$root"/examples/*.trc "$XDG_DATA_HOME/kentra/tricot/"

# shellcheck source=lib.sh
source "$here/lib.sh"
# shellcheck source=/dev/null
source "$here/$scenario.sh"
finish
