#!/usr/bin/env bash
# The real program killed with SIGKILL at random moments while it saves the history (opening
# "Моя история" with eleven stored tests and a stray file makes it cut the history to ten:
# every file is rewritten or deleted), or while its start-up finishes a save that an earlier
# kill cut off. After every kill, a copy of the data directory must load one whole history:
# the old eleven tests or the new ten, file for file.
# MAVO_KILLS sets the number of kills (200 by default); on a busy machine, where each start of
# the program takes longer, the kills stop earlier, after MAVO_KILL_SECONDS (240 by default), once
# some of them have cut a save.
source "$(dirname "$0")/lib.sh"
WORKER=$(dirname "$MAVOEXAM")/tests/history_worker
[ -x "$WORKER" ] || fail "no history_worker beside the program ($WORKER)"
KILLS=${MAVO_KILLS:-200}
KILL_SECONDS=${MAVO_KILL_SECONDS:-240}
start_x
make_bank "$E2E_TMP/work" 20 1

# The old history: eleven tests and a stray file; the files of the new one come from one save
# that is left to finish.
OLD=$E2E_TMP/old
mkdir -p "$OLD"
for n in $(seq 0 10); do
  printf '\0\0\0\0\0\0\0\0\x14\0\0\0'"$(printf '\\x%02x' $((5 + n)))"'\0\0\0\x02\0\0\0\0\0\0\0' >>"$OLD/mavohist.mav"
  printf '\x01\0\0\0\x14\0\0\0'"$(printf '\\x%02x' $((5 + n)))"'\0\0\0' >"$OLD/ct$n.mav"
  printf '\x02\0\0\0\x14\0\0\0'"$(printf '\\x%02x' $((5 + n)))"'\0\0\0\x03\0\0\0\x01\0\0\0\x01\0\0\0' >"$OLD/crd$n.mav"
done
echo notes >"$OLD/notes.mav"

reset_history() { rm -rf "$HISTORY_DIR"; mkdir -p "$(dirname "$HISTORY_DIR")"; cp -r "$OLD" "$HISTORY_DIR"; }

reset_history
start_app "$E2E_TMP/work"
start=$(wait_window "Автошкола Маво: Экзамен ПДД") || fail "no start screen"
# How long the click takes to a finished save on this machine and build (the save deletes the
# eleventh test's files last): the kills below land anywhere in that time and a quarter more,
# so that some of them cut the save itself. MAVO_KILL_DELAY_MS sets the time instead.
clicked=$(date +%s%N)
xdotool mousemove --window "$start" 607 531 click 1
while [ -e "$HISTORY_DIR/ct10.mav" ] && [ $(( ($(date +%s%N) - clicked) / 1000000 )) -lt 10000 ]; do
  sleep 0.002
done
saved_ms=$(( ($(date +%s%N) - clicked) / 1000000 ))
DELAY_MS=${MAVO_KILL_DELAY_MS:-$(( saved_ms + saved_ms / 4 > 60 ? saved_ms + saved_ms / 4 : 60 ))}
wait_window HistoryForm >/dev/null || fail "no history screen"
sleep 0.3
kill -9 "$APP_PID"; { wait "$APP_PID"; } 2>/dev/null; APP_PID=
NEW=$E2E_TMP/new
cp -r "$HISTORY_DIR" "$NEW"
rm -f "$NEW/mavohist.lock"
[ "$(ls "$NEW" | grep -vc '\.mav$')" = 0 ] || fail "the finished save left $(ls "$NEW")"
[ "$(stat -c %s "$NEW/mavohist.mav")" = 240 ] || fail "the new history is not ten tests"
old_digest=$("$WORKER" "$OLD" print) || fail "the old history does not load"
new_digest=$("$WORKER" "$NEW" print) || fail "the new history does not load"
[ "$(sed 1d <<<"$old_digest")" = "$new_digest" ] || fail "the new history is not the old one without its oldest test"

# Same *.mav files, byte for byte, and nothing else left over.
same_files() {
  [ "$(cd "$1" && ls -A | grep -v '^mavohist\.lock$')" = "$(cd "$2" && ls -A)" ] || return 1
  for f in "$2"/*.mav; do cmp -s "$f" "$1/$(basename "$f")" || return 1; done
}

# The shell reports every killed program on stderr; the loop's stderr is dropped, and its
# failures are told on the test's own.
exec 3>&2
fail() { echo "FAIL: $*" >&3; [ -f "$E2E_TMP/app.log" ] && tail -n 30 "$E2E_TMP/app.log" >&3; exit 1; }
mid_save=0
at_start=0
olds=0
news=0
kills_began=$SECONDS
for i in $(seq "$KILLS"); do
  if [ $((SECONDS - kills_began)) -ge "$KILL_SECONDS" ] && [ "$mid_save" -gt 0 ]; then
    KILLS=$((i - 1))
    break
  fi
  reset_after=0
  start_app "$E2E_TMP/work"
  if ls "$HISTORY_DIR" | grep -q '^mavosave' && [ $((RANDOM % 2)) = 0 ]; then
    # A save cut off by the previous kill: the start-up finishes it, and is killed in turn.
    at_start=$((at_start + 1))
    sleep "0.$(printf '%03d' $((RANDOM % 200)))"
  else
    start=$(wait_window "Автошкола Маво: Экзамен ПДД") || fail "kill $i: no start screen"
    # The kill is on its way before the click, to land anywhere in the few milliseconds
    # that the screen change and the save take.
    ms=$((RANDOM % DELAY_MS))
    (sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"; kill -9 "$APP_PID" 2>/dev/null) &
    xdotool mousemove --window "$start" 607 531 click 1 2>/dev/null
    wait $!
  fi
  kill -9 "$APP_PID" 2>/dev/null
  { wait "$APP_PID"; status=$?; } 2>/dev/null
  APP_PID=
  # Killed (128 + 9), nothing else: a crash of its own would show here.
  [ "$status" = 137 ] || fail "kill $i: the program ended with status $status"
  ls "$HISTORY_DIR" | grep -q '^mavosave' && mid_save=$((mid_save + 1))

  # What the next start would load, tried on a copy so that the next run meets the directory
  # exactly as the kill left it.
  rm -rf "$E2E_TMP/check"
  cp -r "$HISTORY_DIR" "$E2E_TMP/check"
  digest=$("$WORKER" "$E2E_TMP/check" print 2>"$E2E_TMP/worker.err") ||
    fail "kill $i: the history does not load: $(cat "$E2E_TMP/worker.err"; ls -lA --time-style=+%T.%N "$E2E_TMP/check")"
  if [ "$digest" = "$old_digest" ] && same_files "$E2E_TMP/check" "$OLD"; then
    olds=$((olds + 1))
  elif [ "$digest" = "$new_digest" ] && same_files "$E2E_TMP/check" "$NEW"; then
    news=$((news + 1))
    ls "$HISTORY_DIR" | grep -q '^mavosave' || reset_after=1
  else
    fail "kill $i: neither the old nor the new history: $(ls -A "$E2E_TMP/check")"
  fi
  [ "$reset_after" = 1 ] && reset_history
done 2>/dev/null
echo "e2e kill during save: $KILLS kills ($mid_save with a save in progress, $at_start during start-up), old history $olds times, new $news times"
[ "$mid_save" -gt 0 ] || fail "no kill landed in a save"
echo "e2e kill during save: passed"
