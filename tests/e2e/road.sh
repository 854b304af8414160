#!/usr/bin/env bash
# A first start without history: a knowledge check answered to a pass, the history screen,
# "Новое тестирование", a second test failed by three errors and not continued; the history
# then holds the two tests.
source "$(dirname "$0")/lib.sh"
start_x
make_bank "$E2E_TMP/work" 40 2
start_app "$E2E_TMP/work"

testing=$(to_testing) || exit 1
for _ in $(seq 19); do answer "$testing" 1; done
xdotool search --onlyvisible --name '^Mavoexam$' >/dev/null 2>&1 && fail "a box after a right answer"
answer "$testing" 1
box=$(wait_window Mavoexam) || fail "no pass message"     # "Экзамен сдан!"
key "$box" Return
history=$(wait_window HistoryForm) || fail "no history screen after the pass"
[ "$(summary)" = "20 20 1" ] || fail "stored after the pass: $(summary)"

click "$history" $NEW_TEST
select=$(wait_window SelectModeForm) || fail "no selection screen after Новое тестирование"
click "$select" $SELECT_ALL
click "$select" $TO_EXAM
testing=$(wait_window TestingForm) || fail "no second test"
for _ in 1 2; do answer "$testing" 2; close_boxes; done   # two wrong answers, comments
answer "$testing" 2                                        # the third
boxes Return 2                                             # the comment, the verdict
boxes Escape                                               # "Нет" to the go-on question
boxes Return                                               # the end message
wait_window HistoryForm >/dev/null || fail "no history screen after the failed test"
[ "$(summary | tr '\n' ';')" = "20 20 1;3 0 2;" ] || fail "stored tests: $(summary | tr '\n' ';')"
echo "e2e road: passed"
