# The program killed outright (SIGKILL) at 20 moments while a designer edits a large design on the
# chart and the autosave writes recovery copies, half of the kills in the middle of a write. Every
# restart offers the design in the recovery dialog, the copy is the last one whose write was
# completed (or the one whose rename was done when the kill came), it opens whole, and nothing in
# the recovery folder is ever set aside as damaged.
#
# The program tells each write in KENTRA_AUTOSAVE_JOURNAL: "S <SHA-256 of the copy>" before it goes
# to disk, "D" once it is there.
: "${KENTRA_CLI:?the scenario needs KENTRA_CLI}"
journal=$SCRATCH/journal
export KENTRA_AUTOSAVE_JOURNAL=$journal
recovery=$XDG_STATE_HOME/kentra/recovery
rounds=${KILL_ROUNDS:-20}
killed_writing=0
RANDOM=20261215

writes_started() { grep -c '^S' "$journal" 2>/dev/null || true; }
writes_done() { grep -c '^D' "$journal" 2>/dev/null || true; }
# The copy a write finished last, and the one on its way when the last line is an "S".
last_done_copy() { awk '/^S/ {s = $2} /^D/ {d = s} END {print d}' "$journal"; }
in_flight_copy() { tail -n 1 "$journal" | awk '/^S/ {print $2}'; }

clicker=
stop_clicking() {
  [ -n "$clicker" ] || return 0
  kill "$clicker" 2>/dev/null || true
  wait "$clicker" 2>/dev/null || true
  clicker=
}

for ((round = 0; round < rounds; round++)); do
  : >"$journal"
  start_program
  if ((round == 0)); then
    # A design large enough that a write takes a while.
    enter_in Main/edCourse 3000
  else
    offer=$(window '^Recover Unsaved Designs$' 20)
    expect_on_screen "recovery dialog, round $round" "$offer"
    ((round == 1)) && shot recovery
    # The splash stays on top of everything: it must be gone before the question is asked.
    ((round <= 2)) && shown splash/@client && fail "round $round: the splash covers the recovery dialog"
    click RecoveryForm/btRecover
    # A click that came while the window manager was still placing the dialog is lost: the
    # button's key then.
    for ((i = 0; i < 30; i++)); do
      xwininfo -id "$offer" 2>/dev/null | grep -q IsViewable || break
      ((i == 10)) && { activate "$offer"; keys alt+r; }
      sleep 0.1
    done
    gone "$offer"
  fi

  # The designer clicks over the chart, a new point at every click.
  read -r cx cy cw ch < <(widget DesignForm/ChartImage)
  (
    i=$round
    while :; do
      xdotool mousemove $((cx + 4 + (i * 37) % (cw - 8))) $((cy + 4 + (i * 53) % (ch - 8))) click 1
      i=$((i + 1))
      sleep 0.005
    done
  ) &
  clicker=$!

  # Half of the rounds kill while a write is going on, the others at a moment after the first copy.
  # The journal is watched with shell builtins only, so the kill follows a write's first line
  # within a fraction of a millisecond.
  during_write=$((round % 2))
  extra_us=$((RANDOM % 1500 * 1000))
  first_done_at=
  deadline=$((SECONDS + 30))
  while ((SECONDS < deadline)); do
    mapfile -t lines <"$journal"
    now=${EPOCHREALTIME/./}
    if [ -z "$first_done_at" ]; then
      for line in "${lines[@]}"; do [ "$line" = D ] && { first_done_at=$now; break; }; done
    fi
    if [ -n "$first_done_at" ]; then
      if ((during_write)); then
        [[ "${lines[-1]:-}" == S* ]] && break
      elif ((now - first_done_at >= extra_us)); then
        break
      fi
    fi
    kill -0 "$kentra_pid" 2>/dev/null || abort "the program ended by itself in round $round"
  done
  [ -n "$first_done_at" ] || abort "no autosave within 30s in round $round"
  kill -KILL "$kentra_pid"
  wait "$kentra_pid" 2>/dev/null || true
  kentra_pid=
  stop_clicking
  [ -n "$(in_flight_copy)" ] && killed_writing=$((killed_writing + 1))

  # What the next start will find.
  copies=("$recovery"/*.trc)
  if ((${#copies[@]} != 1)) || [ ! -f "${copies[0]}" ]; then
    abort "round $round: ${#copies[@]} copies in the recovery folder: ${copies[*]}"
  fi
  got=$(sha256sum "${copies[0]}" | cut -d' ' -f1)
  if [ "$got" != "$(last_done_copy)" ] && [ "$got" != "$(in_flight_copy)" ]; then
    fail "round $round: the copy is neither the last completed write nor the one in flight"
  fi
  "$KENTRA_CLI" info "${copies[0]}" >/dev/null || fail "round $round: the copy does not open"
  [ -d "$recovery/damaged" ] && fail "round $round: a copy was set aside as damaged"
  note "round $round: killed $( ((during_write)) && echo during || echo after) a write, $(writes_started) writes started, $(writes_done) done"
done

((killed_writing >= rounds / 4)) || fail "only $killed_writing kills came during a write"
note "$killed_writing of $rounds kills during a write"
