#!/usr/bin/env bash
# The learning modes through the accessibility tree (AT-SPI), as a screen reader finds them: a
# marathon over the demo bank, a question marked as a favourite on the way, the marathon stopped,
# the program ended and started again, the marathon resumed where it stopped, and the favourite
# found again by the search (Ctrl+F) with its star.
MAVO_E2E_A11Y=1
source "$(dirname "$0")/lib.sh"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
start_x
work=$E2E_TMP/work
mkdir -p "$work" && cp -r "$SOURCE_DIR/demo/." "$work/"
atspi() { /usr/bin/python3 "$(dirname "$0")/atspi_app.py" "$@"; }
/usr/bin/python3 "$(dirname "$0")/accessible_history.py" --start-bus || fail "no accessibility bus" # starts the accessibility bus before the program looks for it
TITLE="Автошкола Маво: Экзамен ПДД"

# to_study: from the start screen to the learning modes' window, comments on wrong answers off
# (the marathon has no verdict, so answers then open no box).
to_study() {
  wait_window "$TITLE" >/dev/null || fail "no start screen"
  press "$TITLE" "Продолжить"
  wait_window SelectModeForm >/dev/null || fail "no selection screen"
  press SelectModeForm "Комментрировать ошибки"
  press SelectModeForm "Учебные режимы"
  wait_window "Учебные режимы" >/dev/null || fail "no learning modes' window"
}

# stop_marathon [answered]: «Завершить тест», «Да» to stop, the result, and after answers given
# «Нет» to the review of them.
stop_marathon() {
  press TestingForm "Завершить тест"
  boxes Return 2
  [ "${1:-}" = answered ] && boxes Escape
  wait_window SelectModeForm >/dev/null || fail "not back on the selection screen"
}

end_program() {
  press SelectModeForm "Выход"
  boxes Return
  wait_exit || fail "the program did not end"
}

start_app "$work"
to_study
press "Учебные режимы" "Начать марафон"
testing=$(wait_window TestingForm) || fail "no testing screen"
atspi names "$APP_PID" TestingForm >"$E2E_TMP/q1.txt" || fail "no testing screen in the tree"
grep -qP '\tВопрос 1 из 60 · ошибок 0\t' "$E2E_TMP/q1.txt" || { cat "$E2E_TMP/q1.txt" >&2; fail "no marathon's progress"; }
answer "$testing" 1
answer "$testing" 1
# The third question is marked as a favourite; its text is kept for the search.
atspi names "$APP_PID" TestingForm >"$E2E_TMP/q3.txt"
question=$(awk -F'\t' '$3 == "Текст вопроса" {print $2; exit}' "$E2E_TMP/q3.txt")
[ -n "$question" ] || { cat "$E2E_TMP/q3.txt" >&2; fail "no question text in the tree"; }
press TestingForm "Избранное"
atspi names "$APP_PID" TestingForm | grep -q $'\t★ В избранном\t\|\tИзбранное\tВопрос отмечен' ||
  fail "the star did not turn on"
answer "$testing" 1
errors=$(atspi names "$APP_PID" TestingForm | grep -oP 'Вопрос 4 из 60 · ошибок \K[0-9]+') ||
  fail "not on question 4 after three answers"
stop_marathon answered
end_program

# Started again: the marathon goes on at question 4 with its errors.
start_app "$work"
to_study
atspi names "$APP_PID" "Учебные режимы" | grep -qP "\tПройдено 3 из 60, ошибок $errors\t" ||
  fail "the learning modes' window does not show the marathon kept"
press "Учебные режимы" "Продолжить марафон"
wait_window TestingForm >/dev/null || fail "no testing screen after the restart"
atspi names "$APP_PID" TestingForm | grep -qP "\tВопрос 4 из 60 · ошибок $errors\t" ||
  fail "the marathon did not resume at question 4"
stop_marathon

# The favourite found by the search over its first words, with its star.
select=$(wait_window SelectModeForm)
key "$select" ctrl+f
wait_window "Поиск вопросов" >/dev/null || fail "Ctrl+F opened no search"
# Its first four words: a mark between letters (сердечно-лёгочную) parts two words, as it does
# for the search.
words=$(echo "$question" | sed 's/[[:punct:]«»]/ /g' | tr -s ' ' | sed 's/^ //' | cut -d' ' -f1-4)
atspi settext "$APP_PID" "Поиск вопросов" "Строка поиска" "$words" || fail "cannot type into the search"
# The results follow the typing: waited for, not slept on.
found_marked() {
  atspi names "$APP_PID" "Поиск вопросов" >"$E2E_TMP/found.txt"
  grep -F "В избранном" "$E2E_TMP/found.txt" | grep -qF "${question:0:30}"
}
within found_marked || { cat "$E2E_TMP/found.txt" >&2; fail "the favourite was not found with its star by «$words»"; }
echo "e2e study modes: passed (marathon stopped at 4 of 60 with $errors errors and resumed there; favourite found)"
