#!/usr/bin/env bash
# The exam as it is held today, on the real bank: with «Доп. вопросы за ошибки» ticked, one
# error in block 2 (question 7) brings five added questions; all of them right, the exam is
# passed with 25 answers. The questions on screen are read through the accessibility tree.
if [ -z "${MAVO_A11Y_BUS:-}" ]; then
  for tool in dbus-run-session /usr/bin/python3; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    { echo "SKIP: python3-gi with gir1.2-atspi-2.0 is not installed"; exit 77; }
  MAVO_A11Y_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
real=${MAVO_REAL_BANK:-$SOURCE_DIR/../shared/data/real-bank}
if [ ! -f "$real/examdata.xml" ]; then
  echo "SKIP: no real question bank: $real/examdata.xml is missing (MAVO_REAL_BANK names the folder)" >&2
  exit 77
fi
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
reader=$(dirname "$0")/screen_question.py
start_x
work=$E2E_TMP/work
mkdir -p "$work"
ln -s "$(realpath "$real/examdata.xml")" "$work/examdata.xml"
[ -d "$real/pictures" ] && ln -s "$(realpath "$real/pictures")" "$work/pictures"
cp -r "$SOURCE_DIR/demo/images" "$work/"
/usr/bin/python3 "$reader" --start-bus || fail "no accessibility bus"
start_app "$work"
start=$(wait_window "Автошкола Маво: Экзамен ПДД") || fail "no start screen"
click "$start" 467 531
select=$(wait_window SelectModeForm) || fail "no selection screen"
click "$select" $MODE_EXAM
click "$select" 395 233                      # the first card alone
click "$select" 58 408                       # «Доп. вопросы за ошибки»
click "$select" $TO_EXAM
testing=$(wait_window TestingForm) || fail "no testing screen"

added_seen=
for q in $(seq 25); do
  sleep 0.3
  out=$(/usr/bin/python3 "$reader" "$APP_PID" "$real/examdata.xml") || fail "question $q not found on screen"
  right=$(sed -n 1p <<<"$out")
  process=$(sed -n 2p <<<"$out")
  if [ "$q" -gt 20 ]; then
    [ "$process" = "Идет тестирование: дополнительный вопрос $((q - 20)) из 5" ] || fail "question $q: «$process»"
    added_seen=1
    [ "$q" = 22 ] && [ -n "${MAVO_SHOT_DIR:-}" ] && import -window "$testing" "$MAVO_SHOT_DIR/extra_questions.png"
  fi
  if [ "$q" = 7 ]; then
    answer "$testing" $(( right % 2 + 1 ))   # a wrong one
    close_boxes                              # the explanation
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
