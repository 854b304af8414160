#!/usr/bin/env bash
# An exam over the real question bank, ended early with "Завершить тест" after five answers.
# MAVO_REAL_BANK names the bank folder; by default real-bank/ of the shared data
# (MAVO_SHARED_DATA, else ../shared/data beside the repository). Without it the test is skipped,
# and says why.
source "$(dirname "$0")/lib.sh"
work=$E2E_TMP/work
real_bank_work "$work"
start_x
start_app "$work"

testing=$(to_testing exam) || exit 1
shot "$E2E_TMP/exam.png"
for _ in $(seq 5); do
  answer "$testing" 1
  box=$(xdotool search --onlyvisible --name '^Mavoexam$' 2>/dev/null | head -n1)
  [ -n "$box" ] && close_boxes                # comments, and "Да" to go on after three errors
done
click "$testing" $CANCEL_TEST
box=$(wait_window Mavoexam) || fail "no question of Завершить тест"
key "$box" Return                             # "Да"
wait_window HistoryForm >/dev/null || fail "no history screen"
read -r answered correct status <<<"$(summary)"
[ "$answered" = 5 ] && [ "$status" = 4 ] || fail "stored: $(summary)"
[ "$(stat -c %s "$HISTORY_DIR/crd0.mav")" = 12 ] || fail "an exam covers one card"
echo "e2e real bank exam: passed ($correct of 5 right)"
