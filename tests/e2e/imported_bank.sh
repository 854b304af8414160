#!/usr/bin/env bash
# The published exam set imported with mavoexam-bank, then the trainer started on it with
# --bank: an exam on ticket 1 alone, every question answered right from the imported file. Each
# question of ticket 1 that has a picture shows it, centred in the picture box, and no picture
# stays from the question before; the exam is passed and stored for one card.
# The published set is read from open-json/ of the shared data (MAVO_SHARED_DATA, by default
# ../shared/data beside the repository; its tickets 1 and 2 come with their pictures); without
# it the test is skipped, and says why.
# MAVO_BANK_TOOL names the tool (CTest sets it); MAVO_SHOT_DIR, when set, keeps a screenshot.
source "$(dirname "$0")/lib.sh"
open=${MAVO_OPEN_JSON:-${MAVO_SHARED_DATA:-$SOURCE_DIR/../shared/data}/open-json}
if [ ! -f "$open/questions/A_B/tickets/Билет 1.json" ]; then
  echo "SKIP: no published set: $open/questions/A_B/tickets is missing (MAVO_OPEN_JSON names the folder)" >&2
  exit 77
fi
command -v compare >/dev/null && command -v identify >/dev/null ||
  { echo "SKIP: ImageMagick (compare, identify) is not installed" >&2; exit 77; }
tool=${MAVO_BANK_TOOL:-$(dirname "$MAVOEXAM")/banktool/mavoexam-bank}
[ -x "$tool" ] || fail "no mavoexam-bank at $tool"

bank=$E2E_TMP/bank
status=0
"$tool" import-json "$open" "$bank" >"$E2E_TMP/import.log" 2>&1 || status=$?
grep -q '^Билетов: 40, вопросов: 800, категорий: 26\.$' "$E2E_TMP/import.log" || fail "import report: $(head -n 3 "$E2E_TMP/import.log")"
grep -q 'Тренажёр загрузит банк целиком\.$' "$E2E_TMP/import.log" || fail "the imported bank does not check clean"
# The set as shared holds the pictures of tickets 1 and 2 only: the bank is written without the
# others' and says so (status 1); with every picture it would be whole (status 0).
last=$(tail -n 1 "$E2E_TMP/import.log")
case "$status:$last" in
  "0:Итог: банк записан целиком.") ;;
  1:"Итог: банк записан, но без "[0-9]*" из 548 рисунков, названных в данных: "[0-9]*" не найдены.") ;;
  *) cat "$E2E_TMP/import.log" >&2; fail "import-json: status $status, last line: $last" ;;
esac

# The right answer of each question, from the written file (one element to a line): "ID K".
iconv -f CP1251 -t UTF-8 "$bank/examdata.xml" | awk '
  /<QUESTION / { match($0, /id="[0-9]+"/); id = substr($0, RSTART + 4, RLENGTH - 5); n = 0 }
  /<ANSWER/    { n++; if ($0 ~ /correct="YES"/) print id, n }' >"$E2E_TMP/right"
[ "$(wc -l <"$E2E_TMP/right")" = 800 ] || fail "right answers of $(wc -l <"$E2E_TMP/right") questions"

start_x
(cd "$E2E_TMP" && exec "$MAVOEXAM" --bank "$bank" >"$E2E_TMP/app.log" 2>&1) &
APP_PID=$!
start=$(wait_window "Автошкола Маво: Экзамен ПДД") || fail "no start screen"
click "$start" 467 531
select=$(wait_window SelectModeForm) || fail "no selection screen"
click "$select" $MODE_EXAM
click "$select" 395 233                      # the check box of the first card: "Билет 1"
click "$select" $TO_EXAM
testing=$(wait_window TestingForm) || fail "no testing screen"

# distance SHOT PICTURE X Y: the normalised distance between the picture and the part of the
# screenshot whose top left corner is at X Y.
distance() {
  local d
  d=$(convert "$1" -crop "$(identify -format '%wx%h' "$2")+$3+$4" +repage png:- |
      compare -metric RMSE - "$2" null: 2>&1 | sed -nE 's/.*\(([0-9.e-]+)\).*/\1/p')
  echo "${d:-1}"
}

# match SHOT PICTURE X Y: finds the picture in the screenshot with its top left corner at X Y,
# or one pixel off for rounding; prints the distance and the corner where it is closest. The
# exact place is tried first, and the search ends at the first place that matches.
match() {
  local best=1 at="$3 $4" d dx dy
  for dx in 0 -1 1; do
    for dy in 0 -1 1; do
      d=$(distance "$1" "$2" $(( $3 + dx )) $(( $4 + dy )))
      if awk -v a="$best" -v b="$d" 'BEGIN { exit !(b < a) }'; then best=$d at="$(( $3 + dx )) $(( $4 + dy ))"; fi
      awk -v d="$best" 'BEGIN { exit !(d < 0.06) }' && { echo "$best $at"; return; }
    done
  done
  echo "$best $at"
}

# settled_shot N: a screenshot of the testing screen once it shows something other than the
# screenshot of question N - 1 and two screenshots in a row agree (the answer's repaint is over),
# as q<N>.png.
settled_shot() {
  local shot=$E2E_TMP/q$1.png before=$E2E_TMP/q$(( $1 - 1 )).png next=$E2E_TMP/next.png
  changed() {
    import -window "$testing" "$shot" 2>/dev/null || return 1
    [ ! -f "$before" ] || ! compare -metric AE "$shot" "$before" null: 2>/dev/null
  }
  same_again() {
    import -window "$testing" "$next" 2>/dev/null || return 1
    compare -metric AE "$shot" "$next" null: 2>/dev/null && return 0
    mv "$next" "$shot"
    return 1
  }
  within changed && within same_again
}

pictures=0
last=
for q in $(seq 20); do
  settled_shot "$q" || fail "no new screenshot of question $q"
  if [ -n "$last" ]; then                    # the picture of the question before is gone
    read -r file x y <<<"$last"
    d=$(distance "$E2E_TMP/q$q.png" "$file" "$x" "$y")
    awk -v d="$d" 'BEGIN { exit !(d > 0.1) }' || fail "question $q still shows the picture of question $((q - 1))"
  fi
  last=
  picture=$bank/pictures/$q.jpg
  if [ -f "$picture" ]; then
    read -r w h <<<"$(identify -format '%w %h' "$picture")"
    read -r d x y <<<"$(match "$E2E_TMP/q$q.png" "$picture" $(( 523 + (460 - w) / 2 )) $(( 217 + (176 - h) / 2 )))"
    awk -v d="$d" 'BEGIN { exit !(d < 0.06) }' || fail "question $q: its picture is not shown (distance $d)"
    [ -n "${MAVO_SHOT_DIR:-}" ] && [ "$pictures" = 0 ] && cp "$E2E_TMP/q$q.png" "$MAVO_SHOT_DIR/imported_bank_q$q.png"
    pictures=$((pictures + 1))
    last="$picture $x $y"
  fi
  right=$(awk -v id="$q" '$1 == id { print $2 }' "$E2E_TMP/right")
  answer "$testing" "$right"
  [ "$q" -lt 20 ] && xdotool search --onlyvisible --name '^Mavoexam$' >/dev/null 2>&1 &&
    fail "a box after the right answer to question $q"
done
[ "$pictures" -gt 0 ] || fail "ticket 1 showed no picture"
box=$(wait_window Mavoexam) || fail "no pass message"      # "Экзамен сдан!"
key "$box" Return
wait_window HistoryForm >/dev/null || fail "no history screen"
[ "$(summary)" = "20 20 1" ] || fail "stored: $(summary)"
[ "$(stat -c %s "$HISTORY_DIR/crd0.mav")" = 12 ] || fail "the exam is not stored for ticket 1 alone"
echo "e2e imported bank: passed (ticket 1: 20 questions right, $pictures pictures shown)"
