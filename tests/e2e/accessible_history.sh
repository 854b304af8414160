#!/usr/bin/env bash
# The history tables through the accessibility tree (AT-SPI), as a screen reader reads them:
# every cell says its text and what its colour means, the headers included.
MAVO_E2E_A11Y=1
source "$(dirname "$0")/lib.sh"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
start_x
make_bank "$E2E_TMP/work" 20 1
mkdir -p "$HISTORY_DIR"
# One passed test of 14.12.2026 07:35 (OLE date 46370.316): 1 answered, 1 right, status 1,
# in category 1 and card 1.
/usr/bin/python3 - "$HISTORY_DIR" <<'PY'
import struct, sys
d = sys.argv[1]
open(d + "/mavohist.mav", "wb").write(struct.pack("<diiii", 46370.316, 1, 1, 1, 0))
open(d + "/ct0.mav", "wb").write(struct.pack("<iii", 1, 1, 1))
open(d + "/crd0.mav", "wb").write(struct.pack("<iii", 1, 1, 1))
PY
# The program looks for the accessibility bus when it starts: have it running by then.
/usr/bin/python3 "$(dirname "$0")/accessible_history.py" --start-bus || fail "no accessibility bus"
start_app "$E2E_TMP/work"
wait_window "Автошкола Маво: Экзамен ПДД" >/dev/null || fail "no start screen"
press "Автошкола Маво: Экзамен ПДД" "Моя история"
wait_window HistoryForm >/dev/null || fail "no history screen"
/usr/bin/python3 "$(dirname "$0")/accessible_history.py" "$APP_PID" >"$E2E_TMP/cells.txt" 2>"$E2E_TMP/atspi.log" ||
  { cat "$E2E_TMP/atspi.log" >&2; fail "no table cells in the accessibility tree"; }

expect() {
  grep -qxF "$1" "$E2E_TMP/cells.txt" || { cat "$E2E_TMP/cells.txt" >&2; fail "missing: $1"; }
}
tab=$'\t'
cat_table="Результаты по категориям вопросов"
card_table="Результаты по билетам"
expect "cell${tab}${cat_table}${tab}14.12.2026 07:35: 100% (1 из 1), сдано"
expect "column-header${tab}${cat_table}${tab}14.12.2026 07:35 (СДАН), сдано"
expect "row-header${tab}${cat_table}${tab}Категория №1: 100% (1 из 1), сдано"
expect "cell${tab}${card_table}${tab}14.12.2026 07:35: 100% (1 из 1), сдано"
expect "row-header${tab}${card_table}${tab}Билет №1: 100% (1 из 1), сдано"
echo "e2e accessible history: passed"
