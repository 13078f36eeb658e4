#!/usr/bin/env bash
# Runs user-interface tests that draw with OpenGL on an X server of their own (Xvfb), where Mesa's
# software renderer gives them a context:
#   tests/ui/run-with-gl.sh UI_TEST_BINARY [GTEST ARGUMENTS]
# The tests then fail, rather than skip, when no context can be made (KENTRA_REQUIRE_GL).
set -euo pipefail
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed (tools/setup-deps.sh)"; exit 77; }
scratch=$(mktemp -d)
# The server picks a free display number and tells it, so parallel runs never meet.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "Xvfb did not start"; cat "$scratch/xvfb.log"; exit 1; }
export DISPLAY=":$(head -1 "$scratch/display")" KENTRA_REQUIRE_GL=1
"$@"
