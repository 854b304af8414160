#!/usr/bin/env bash
# An exam over the real question bank (its third card), ended early with "Завершить тест" after
# five answers, the second of them wrong. The questions on screen are read through the
# accessibility tree, so that each answer's outcome, and the one box a wrong answer brings, is
# known beforehand. (The reader tells a question by its text and answers: the card has no two
# questions alike but for their pictures.)
# MAVO_REAL_BANK names the bank folder; by default real-bank/ of the shared data
# (MAVO_SHARED_DATA, else ../shared/data beside the repository). Without it the test is skipped,
# and says why.
MAVO_E2E_A11Y=1
source "$(dirname "$0")/lib.sh"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
reader=$(dirname "$0")/screen_question.py
work=$E2E_TMP/work
real_bank_work "$work"
start_x
/usr/bin/python3 "$reader" --start-bus || fail "no accessibility bus"
start_app "$work"

wait_window "Автошкола Маво: Экзамен ПДД" >/dev/null || fail "no start screen"
press "Автошкола Маво: Экзамен ПДД" "Продолжить"
wait_window SelectModeForm >/dev/null || fail "no selection screen"
press SelectModeForm "Экзамен"
press SelectModeForm "Билет 3"
press SelectModeForm "Тестирование"
testing=$(wait_window TestingForm) || fail "no testing screen"
shot "$E2E_TMP/exam.png"
shown=
for q in $(seq 5); do
  out=$(/usr/bin/python3 "$reader" "$APP_PID" "$REAL_BANK/examdata.xml" "$shown") || fail "question $q not found on screen"
  right=$(sed -n 1p <<<"$out")
  shown=$(sed -n 2p <<<"$out")
  if [ "$q" = 2 ]; then
    answer "$testing" $(( right % 2 + 1 ))   # a wrong one
    close_boxes                              # its comment
  else
    answer "$testing" "$right"
  fi
done
click "$testing" $CANCEL_TEST
boxes Return                                  # "Да" to "Завершить тест"
wait_window HistoryForm >/dev/null || fail "no history screen"
[ "$(summary)" = "5 4 4" ] || fail "stored: $(summary)"
[ "$(stat -c %s "$HISTORY_DIR/crd0.mav")" = 12 ] || fail "an exam covers one card"
echo "e2e real bank exam: passed"
