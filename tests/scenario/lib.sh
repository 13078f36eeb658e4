# What the scenarios are written in: finding windows and controls, pressing keys and buttons, and
# checking where windows landed. Sourced by run.sh, which sets SCREEN_W, SCREEN_H, SCENARIO,
# KENTRA, SCRATCH and KENTRA_WIDGET_MAP.
failures=0
kentra_pid=

note() { echo "[$SCENARIO] $*"; }
fail() {
  echo "FAIL [$SCENARIO] $*"
  failures=$((failures + 1))
  shot "failure-$failures"
}
# Stops at once: what follows needs what was not found. From inside $(...) it stops the
# scenario itself.
abort() {
  fail "$*" >&2
  echo "--- program output" >&2
  cat "$SCRATCH/kentra.log" >&2 2>/dev/null || true
  if [ "$BASHPID" != "$$" ]; then
    kill -USR1 $$
    exit 1
  fi
  failures=$((failures + 1))
  finish
}
trap 'failures=$((failures + 1)); finish' USR1

finish() {
  stop_program
  if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "PASS [$SCENARIO]"
  exit 0
}

start_program() {
  "$KENTRA" "$@" >"$SCRATCH/kentra.log" 2>&1 &
  kentra_pid=$!
  pids+=("$kentra_pid")
  main=$(window '^Kentra CAD System' 20)
  activate "$main"
  widget Main/pnCommand >/dev/null
  note "started"
}

stop_program() {
  [ -n "$kentra_pid" ] || return 0
  kill "$kentra_pid" 2>/dev/null || true
  wait "$kentra_pid" 2>/dev/null || true
  kentra_pid=
}

# The id of the visible window whose title matches the pattern, waiting up to T seconds.
window() {
  local pattern=$1 limit=${2:-30} id i
  for ((i = 0; i < limit * 10; i++)); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | tail -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  abort "no window named '$pattern' within ${limit}s"
}

# The window's id when one comes within T seconds, else nothing (a question asked only sometimes).
maybe_window() {
  local id i
  for ((i = 0; i < ${2:-3} * 10; i++)); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
}

# Waits until the window is no longer shown.
gone() {
  local id=$1 i
  for ((i = 0; i < 100; i++)); do
    xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable" || return 0
    sleep 0.1
  done
  fail "window $id still shown after 10s"
}

# "left top width height" of the window with its frame (title bar and borders).
frame() {
  local info x y w h l r t b
  info=$(xwininfo -id "$1")
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  w=$(awk '/Width:/ {print $2}' <<<"$info")
  h=$(awk '/Height:/ {print $2}' <<<"$info")
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ,)
  echo "$((x - ${l:-0})) $((y - ${t:-0})) $((w + ${l:-0} + ${r:-0})) $((h + ${t:-0} + ${b:-0}))"
}

# "left top width height" of a named control (WINDOW/NAME as the program lists them), waiting
# up to T seconds for it to be shown.
widget() {
  local name=$1 limit=${2:-10} found i
  for ((i = 0; i < limit * 10; i++)); do
    found=$(awk -v n="$name" '$1 == n {print $2, $3, $4, $5; exit}' "$KENTRA_WIDGET_MAP" 2>/dev/null || true)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  abort "no control $name within ${limit}s"
}

# True when the control is listed (shown) now, after the map was rewritten once more.
shown() {
  sleep 0.3
  awk -v n="$1" '$1 == n {found = 1} END {exit !found}' "$KENTRA_WIDGET_MAP" 2>/dev/null
}

click_at() { xdotool mousemove --sync "$1" "$2" click 1; }
# Gives the window the keyboard, as a click on its title would.
activate() { timeout 5 xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true; sleep 0.2; }
click() {
  local x y w h
  read -r x y w h < <(widget "$1")
  click_at $((x + w / 2)) $((y + h / 2))
  sleep 0.2
}
keys() { xdotool key --clearmodifiers "$@"; sleep 0.2; }
typed() { xdotool type --delay 15 "$1"; }
# Replaces the text of a field: click into it, select all, type, Enter.
enter_in() {
  click "$1"
  keys ctrl+a
  typed "$2"
  keys Return
}

shot() {
  [ -n "${KENTRA_SCENARIO_SHOTS:-}" ] || return 0
  mkdir -p "$KENTRA_SCENARIO_SHOTS"
  import -window root "$KENTRA_SCENARIO_SHOTS/$SCENARIO-$1.png" 2>/dev/null || true
}

# --- checks ----------------------------------------------------------------------------------

expect_on_screen() {
  local label=$1 x y w h
  read -r x y w h < <(frame "$2")
  if ((x < 0 || y < 0 || x + w > SCREEN_W || y + h > SCREEN_H)); then
    fail "$label: frame $x,$y ${w}x$h is not inside the ${SCREEN_W}x$SCREEN_H screen"
  else
    note "$label: frame $x,$y ${w}x$h"
  fi
}

expect_clear_of_panel() {
  local label=$1 x y w h px py pw ph
  read -r x y w h < <(frame "$2")
  read -r px py pw ph < <(widget Main/pnCommand)
  if ((x < px + pw && px < x + w && y < py + ph && py < y + h)); then
    fail "$label: frame $x,$y ${w}x$h covers the command panel at $px,$py ${pw}x$ph"
  fi
}

# The first window is stacked above the second.
expect_above() {
  local label=$1 order
  order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr -d ,)
  local top=$(($2)) below=$(($3)) at=0 i=0 topAt=-1 belowAt=-1
  for w in $order; do
    (($(printf '%d' "$w") == top)) && topAt=$i
    (($(printf '%d' "$w") == below)) && belowAt=$i
    i=$((i + 1))
  done
  ((topAt > belowAt)) || fail "$label: not above its owner (stacking $topAt vs $belowAt)"
  : "$at"
}

# The window opens over its owner: its centre lies on the owner's frame.
expect_over() {
  local label=$1 x y w h ox oy ow oh cx cy
  read -r x y w h < <(frame "$2")
  read -r ox oy ow oh < <(frame "$3")
  cx=$((x + w / 2)) cy=$((y + h / 2))
  if ((cx < ox || cx > ox + ow || cy < oy || cy > oy + oh)); then
    fail "$label: opens at $x,$y ${w}x$h, away from its window at $ox,$oy ${ow}x$oh"
  fi
}

expect_enabled() {
  local state
  state=$(awk -v n="$1" '$1 == n {print $6; exit}' "$KENTRA_WIDGET_MAP")
  [ "$state" = 1 ] || fail "$1 is not enabled (${state:-not shown})"
}

# Two controls of the same size: one fills the other.
expect_same_size() {
  local label=$1 ax ay aw ah bx by bw bh
  read -r ax ay aw ah < <(widget "$2")
  read -r bx by bw bh < <(widget "$3")
  ((aw == bw && ah == bh)) || fail "$label: $2 is ${aw}x$ah, $3 is ${bw}x$bh"
}

# Two windows side by side, neither covering the other.
expect_apart() {
  local label=$1 ax ay aw ah bx by bw bh
  read -r ax ay aw ah < <(frame "$2")
  read -r bx by bw bh < <(frame "$3")
  if ((ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah)); then
    fail "$label: $ax,$ay ${aw}x$ah overlaps $bx,$by ${bw}x$bh"
  fi
}
