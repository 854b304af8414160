#!/usr/bin/env bash
# "Выход" in the middle of a test, answered "Да": the program ends and nothing is stored.
source "$(dirname "$0")/lib.sh"
start_x
make_bank "$E2E_TMP/work" 20 1
start_app "$E2E_TMP/work"
testing=$(to_testing) || exit 1
answer "$testing" 1
answer "$testing" 1
click "$testing" 946 631                      # "Выход"
box=$(wait_window Mavoexam) || fail "no exit question"
key "$box" Return
wait_exit || fail "the program did not end"
ls "$HISTORY_DIR"/*.mav >/dev/null 2>&1 && fail "history files were written: $(ls "$HISTORY_DIR")"
echo "e2e exit mid-test: passed"
