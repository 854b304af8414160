#!/usr/bin/env bash
# The real program starts on its start screen, moves on with a real click, and ends through
# "Выход" and "Да".
source "$(dirname "$0")/lib.sh"
start_x
work=$E2E_TMP/work
mkdir -p "$work" && cp "$SOURCE_DIR/demo/examdata.xml" "$work/"
start_app "$work"

start=$(wait_window "Автошкола Маво: Экзамен ПДД") || fail "no start screen"
[ -d "$HISTORY_DIR" ] || fail "the history directory was not created at $HISTORY_DIR"
click "$start" 467 531                       # "Продолжить"
select=$(wait_window SelectModeForm) || fail "no mode selection screen after Продолжить"
wait_gone "Автошкола Маво: Экзамен ПДД" || fail "the start screen stayed visible"
click "$select" 738 531                      # "Выход"
box=$(wait_window Mavoexam) || fail "no exit question"
key "$box" Return                            # "Да" is the default button
wait_exit || fail "the program did not end after Да"
ls "$HISTORY_DIR"/*.mav >/dev/null 2>&1 && fail "history files were written"
echo "e2e shell: passed"
