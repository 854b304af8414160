#!/usr/bin/env bash
# Work on mistakes: a knowledge check with three wrong answers, then «Работа над ошибками»
# asks exactly those three; one answered right leaves two open mistakes. The record of answers
# (mavoanswers.sqlite beside the history) is read after each step.
source "$(dirname "$0")/lib.sh"
command -v /usr/bin/python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
start_x
make_bank "$E2E_TMP/work" 20 1
start_app "$E2E_TMP/work"
db=$HISTORY_DIR/mavoanswers.sqlite

# "open mistakes", then one line per mode: "mode answers"
record() {
  /usr/bin/python3 - "$db" <<'PY'
import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
last = {}
for key, right in con.execute("SELECT question, right FROM answers ORDER BY id"):
    last[key] = right
print(sum(1 for r in last.values() if not r))
for mode, n in con.execute("SELECT mode, count(*) FROM answers GROUP BY mode ORDER BY mode"):
    print(mode, n)
PY
}

testing=$(to_testing) || exit 1
for q in $(seq 20); do
  if [ "$q" -le 3 ]; then
    answer "$testing" 2                      # wrong
    if [ "$q" -lt 3 ]; then
      close_boxes                            # the explanation
    else
      close_boxes 3                          # the explanation, the verdict, "Да" to go on
    fi
  else
    answer "$testing" 1
  fi
done
close_boxes                                  # "Вопросы закончились, экзамен не сдан."
history=$(wait_window HistoryForm) || fail "no history screen"
[ "$(record | tr '\n' ' ')" = "3 1 20 " ] || fail "after the check: $(record | tr '\n' ' ')"

click "$history" $NEW_TEST
select=$(wait_window SelectModeForm) || fail "no selection screen"
click "$select" 140 270                      # «Работа над ошибками»
sleep 0.5
[ -n "${MAVO_SHOT_DIR:-}" ] && import -window "$select" "$MAVO_SHOT_DIR/mistakes_select.png"
click "$select" $SELECT_ALL
click "$select" $TO_EXAM
testing=$(wait_window TestingForm) || fail "no testing screen"
answer "$testing" 1                          # right
answer "$testing" 2                          # wrong
close_boxes
answer "$testing" 2                          # wrong
close_boxes 2                                # the explanation, then the result
boxes Escape                                 # «Нет» to the review of the answers
select=$(wait_window SelectModeForm) || fail "not back on the selection screen"
[ "$(record | tr '\n' ' ')" = "2 1 20 3 3 " ] || fail "after the practice: $(record | tr '\n' ' ')"
sleep 0.5
[ -n "${MAVO_SHOT_DIR:-}" ] && import -window "$select" "$MAVO_SHOT_DIR/mistakes_after.png"
# The history holds only the knowledge check.
[ "$(summary | wc -l)" = 1 ] || fail "the practice run was stored as a test: $(summary)"
echo "e2e mistakes: passed (three mistakes practised, one closed, two left)"
