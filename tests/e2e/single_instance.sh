#!/usr/bin/env bash
# A second start on the same data folder opens no window: it brings the running copy's screen
# forward and ends with 0. A copy on another data folder is a copy of its own. A copy killed
# outright leaves its socket file behind, and the next start is not kept from starting by it.
source "$(dirname "$0")/lib.sh"
# The sockets are in the runtime folder (lib.sh's, this test's own), where what a killed copy
# leaves can be seen; none is in the temporary folder.
export TMPDIR=$E2E_TMP/tmp
mkdir -p "$TMPDIR"
SOCKETS=$XDG_RUNTIME_DIR
OTHER_PID=
trap '[ -n "$OTHER_PID" ] && kill "$OTHER_PID" 2>/dev/null; cleanup' EXIT
START="Автошкола Маво: Экзамен ПДД"
start_x
make_bank "$E2E_TMP/work" 20 1

# The ids of the visible windows titled $1, one a line.
windows() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | sort; }
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# above A B: window A is stacked over window B (xwininfo lists the root's children top first).
stacking() { xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ { print $1 }' | while read -r id; do printf '%d\n' "$id"; done; }
above() {
  local order a b
  order=$(stacking)
  a=$(grep -nx "$1" <<<"$order" | cut -d: -f1)
  b=$(grep -nx "$2" <<<"$order" | cut -d: -f1)
  [ -n "$a" ] && [ -n "$b" ] && [ "$a" -lt "$b" ]
}
# again: starts the program once more on the first copy's folder; prints its exit status.
again() {
  (cd "$E2E_TMP/work" && exec "$MAVOEXAM" >>"$E2E_TMP/again.log" 2>&1) &
  local pid=$! gone
  gone() { ! kill -0 "$pid" 2>/dev/null; }
  within gone || { kill "$pid"; fail "the second start did not end"; }
  wait "$pid"
  echo $?
}

# The first copy, moved on to the selection screen.
start_app "$E2E_TMP/work"
start=$(wait_window "$START") || fail "no start screen"
click "$start" 467 531                                   # "Продолжить"
select=$(wait_window SelectModeForm) || fail "no selection screen"

# A copy on another data folder (another HOME) starts beside it and takes the focus.
mkdir -p "$E2E_TMP/home2"
(cd "$E2E_TMP/work" && HOME=$E2E_TMP/home2 XDG_DATA_HOME=$E2E_TMP/home2/.local/share \
  exec "$MAVOEXAM" >"$E2E_TMP/other.log" 2>&1) &
OTHER_PID=$!
other_shown() { windows "$START" | grep -q .; }
within other_shown || fail "the copy on another data folder showed no window: $(cat "$E2E_TMP/other.log")"
other=$(windows "$START" | head -n1)
within focused "$other" || fail "the other copy's window has not the focus"
kill -0 "$APP_PID" 2>/dev/null || fail "the first copy ended when another folder's copy started"

# The second start on the first folder: no window, status 0, the first copy's screen forward.
above "$other" "$select" || fail "the other copy's window is not over the first one: $other $select $(stacking | tr '\n' ' ')"
status=$(again)
[ "$status" = 0 ] || fail "the second start ended with $status: $(cat "$E2E_TMP/again.log")"
within focused "$select" || fail "the first copy's selection screen did not get the focus"
above "$select" "$other" || fail "the first copy's selection screen was not raised"
[ "$(windows "$START")" = "$other" ] || fail "start windows after the second start: $(windows "$START" | tr '\n' ' ')"
[ "$(windows SelectModeForm)" = "$select" ] || fail "selection windows: $(windows SelectModeForm | tr '\n' ' ')"
kill -0 "$APP_PID" 2>/dev/null || fail "the first copy ended"
kill -0 "$OTHER_PID" 2>/dev/null || fail "the other copy ended"

# Killed outright, the first copy leaves its socket file; the next start is a copy all the same,
# and a start after it finds that one.
left=$(ls "$SOCKETS")
[ -n "$left" ] || fail "no sockets in $SOCKETS"
[ -z "$(ls -A "$TMPDIR")" ] || fail "files in the temporary folder: $(ls -A "$TMPDIR")"
kill -9 "$APP_PID"
wait "$APP_PID" 2>/dev/null
[ "$(ls "$SOCKETS")" = "$left" ] || fail "the killed copy's socket went: $(ls "$SOCKETS")"
start_app "$E2E_TMP/work"
new_start() { windows "$START" | grep -vx "$other" | grep -q .; }
within new_start || fail "no start screen after a killed copy"
restarted=$(windows "$START" | grep -vx "$other")
status=$(again)
[ "$status" = 0 ] || fail "the start after the restarted copy ended with $status"
within focused "$restarted" || fail "the restarted copy's start screen did not get the focus"
[ "$(windows "$START" | wc -l)" = 2 ] || fail "start windows: $(windows "$START" | tr '\n' ' ')"
echo "e2e single instance: passed"
