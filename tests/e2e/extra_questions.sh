#!/usr/bin/env bash
# The exam as it is held today, on the real bank: with «Доп. вопросы за ошибки» ticked, one
# error in block 2 (question 7) brings five added questions; all of them right, the exam is
# passed with 25 answers. The questions on screen are read through the accessibility tree.
MAVO_E2E_A11Y=1
source "$(dirname "$0")/lib.sh"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
reader=$(dirname "$0")/screen_question.py
start_x
work=$E2E_TMP/work
real_bank_work "$work"
# The added questions are drawn: any of them may be one that only its picture tells apart.
distinct_texts "$work"
/usr/bin/python3 "$reader" --start-bus || fail "no accessibility bus"
start_app "$work"
wait_window "Автошкола Маво: Экзамен ПДД" >/dev/null || fail "no start screen"
press "Автошкола Маво: Экзамен ПДД" "Продолжить"
wait_window SelectModeForm >/dev/null || fail "no selection screen"
press SelectModeForm "Экзамен"
press SelectModeForm "Билет 1"               # the first card alone
press SelectModeForm "Дополнительные вопросы за ошибки, как на экзамене в ГИБДД" # «Доп. вопросы за ошибки»
press SelectModeForm "Тестирование"
testing=$(wait_window TestingForm) || fail "no testing screen"

added_seen=
shown=
for q in $(seq 25); do
  # The next question, once it is on screen (its number is in the process line).
  out=$(/usr/bin/python3 "$reader" "$APP_PID" "$work/examdata.xml" "$shown") || fail "question $q not found on screen"
  right=$(sed -n 1p <<<"$out")
  process=$(sed -n 2p <<<"$out")
  shown=$(sed -n 2p <<<"$out")
  if [ "$q" -gt 20 ]; then
    [ "$process" = "Идет тестирование: дополнительный вопрос $((q - 20)) из 5" ] || fail "question $q: «$process»"
    added_seen=1
    [ "$q" = 22 ] && [ -n "${MAVO_SHOT_DIR:-}" ] && import -window "$testing" "$MAVO_SHOT_DIR/extra_questions.png"
  fi
  if [ "$q" = 7 ]; then
    answer "$testing" $(( right % 2 + 1 ))   # a wrong one
    close_boxes 2                            # the explanation, the five added questions
  else
    answer "$testing" "$right"
  fi
done
[ -n "$added_seen" ] || fail "no added question"
box=$(wait_window Mavoexam) || fail "no pass message"
key "$box" Return
wait_window HistoryForm >/dev/null || fail "no history screen"
[ "$(summary)" = "25 24 1" ] || fail "stored: $(summary)"
echo "e2e extra questions: passed (an error in block 2, five added questions, passed)"
