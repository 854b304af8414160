#!/usr/bin/env bash
# «Крупнее» in the real program: 150 % chosen in the learning modes' window is kept, and at the
# next start every window is half as large again and lies wholly on a screen of 1920×1200: the
# start, selection, testing and history screens, the learning modes' window, the statistics and
# a box. On a screen of 1920×1080 the testing screen at 150 % would not fit: the list does not
# offer it, the keyboard goes no further than 125 %, and the next start is at 125 %.
source "$(dirname "$0")/lib.sh"
TITLE="Автошкола Маво: Экзамен ПДД"
work=$E2E_TMP/work
mkdir -p "$work" && cp -r "$SOURCE_DIR/demo/." "$work/"

F=1 # the size of this start: clicks go to the places of the 100 % layout, so many times over
at() { awk -v a="$1" -v f="$F" 'BEGIN { printf "%d", a * f + 0.5 }'; }
sclick() { click "$1" "$(at "$2")" "$(at "$3")"; }

# on_screen NAME ID [WIDTH HEIGHT]: the window lies wholly on the screen (and has that size).
on_screen() {
  local x y w h sw sh
  read -r x y w h < <(xwininfo -id "$2" | awk '/Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4}
                                               /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}')
  read -r sw sh < <(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')
  [ -n "${3:-}" ] && { [ "$w $h" = "$3 $4" ] || fail "$1 is ${w}×$h, not ${3}×$4"; }
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$sw" ] && [ $((y + h)) -le "$sh" ] ||
    fail "$1 (${w}×$h at $x,$y) does not lie on the screen of ${sw}×$sh"
}

# choose_size DOWNS: from the start screen to the learning modes' window, the list of sizes
# opened and Down pressed DOWNS times and Enter, the window closed and the program ended.
choose_size() {
  local start select study
  start=$(wait_window "$TITLE") || fail "no start screen"
  sclick "$start" 467 531
  select=$(wait_window SelectModeForm) || fail "no selection screen"
  sclick "$select" 280 531
  study=$(wait_window "Учебные режимы") || fail "no learning modes' window"
  sclick "$study" 862 244 # the list of sizes, opened
  for _ in $(seq "$1"); do xdotool key Down; sleep 0.2; done
  xdotool key Return
  sleep 0.5
  key "$study" Escape
  wait_gone "Учебные режимы" || fail "the learning modes' window stayed open"
  sclick "$select" 738 531 # «Выход»
  boxes Return
  wait_exit || fail "the program did not end"
}

start_x 1920x1200
start_app "$work"
choose_size 2

start_app "$work"
F=1.5
start=$(wait_window "$TITLE") || fail "no start screen at 150 %"
on_screen "the start screen" "$start" 1200 900
sclick "$start" 467 531
select=$(wait_window SelectModeForm) || fail "no selection screen"
on_screen "the selection screen" "$select" 1200 900
sclick "$select" 280 531
study=$(wait_window "Учебные режимы") || fail "no learning modes' window"
on_screen "the learning modes' window" "$study"
key "$study" Escape
wait_gone "Учебные режимы" || fail "the learning modes' window stayed open"
sclick "$select" 392 195 # every category
sclick "$select" 452 531 # «Тестирование»
testing=$(wait_window TestingForm) || fail "no testing screen"
on_screen "the testing screen" "$testing" 1500 1050
answer "$testing" 1
box=$(visible Mavoexam) && { on_screen "the explanation of a wrong answer" "$box"; close_boxes; }
sclick "$testing" 810 631 # «Завершить тест»
box=$(wait_window Mavoexam) || fail "no question to end the test"
on_screen "the question" "$box"
boxes Return
history=$(wait_window HistoryForm) || fail "no history screen"
on_screen "the history screen" "$history" 1500 1050
sclick "$history" 100 631 # «Статистика»
stats=$(wait_window "Статистика") || fail "no statistics window"
on_screen "the statistics window" "$stats"
key "$stats" Escape
sclick "$history" 938 631 # «Выход»
boxes Return
wait_exit || fail "the program did not end"

# A screen of 1920×1080 from 100 %: 150 % is passed over.
kill "$XVFB_PID" 2>/dev/null
wait "$XVFB_PID" 2>/dev/null
rm -f "$HISTORY_DIR/mavostudy.sqlite"
start_x 1920x1080
F=1
start_app "$work"
choose_size 2
start_app "$work"
start=$(wait_window "$TITLE") || fail "no start screen at 125 %"
on_screen "the start screen at 125 %" "$start" 1000 750
echo "e2e larger text: passed (150 % kept and every window on a 1920×1200 screen; 125 % at most on 1920×1080)"
