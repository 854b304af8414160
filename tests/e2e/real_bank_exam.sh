#!/usr/bin/env bash
# An exam over the real question bank, ended early with "Завершить тест" after five answers.
# MAVO_REAL_BANK names the bank folder; by default ../shared/data/real-bank beside the
# repository. Without it the test is skipped, and says why.
source "$(dirname "$0")/lib.sh"
real=${MAVO_REAL_BANK:-$SOURCE_DIR/../shared/data/real-bank}
if [ ! -f "$real/examdata.xml" ]; then
  echo "SKIP: no real question bank: $real/examdata.xml is missing (MAVO_REAL_BANK names the folder)" >&2
  exit 77
fi
start_x
work=$E2E_TMP/work
mkdir -p "$work"
ln -s "$(realpath "$real/examdata.xml")" "$work/examdata.xml"
[ -d "$real/pictures" ] && ln -s "$(realpath "$real/pictures")" "$work/pictures"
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
