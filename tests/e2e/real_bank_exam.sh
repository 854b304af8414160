#!/usr/bin/env bash
# An exam over the real question bank beside the repository, ended early with
# "Завершить тест" after five answers.
source "$(dirname "$0")/lib.sh"
real=$SOURCE_DIR/../shared/data/real-bank
[ -f "$real/examdata.xml" ] || { echo "SKIP: the real question bank is not at $real"; exit 77; }
start_x
work=$E2E_TMP/work
mkdir -p "$work"
ln -s "$(realpath "$real/examdata.xml")" "$work/examdata.xml"
ln -s "$(realpath "$real/pictures")" "$work/pictures"
cp -r "$SOURCE_DIR/demo/images" "$work/"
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
