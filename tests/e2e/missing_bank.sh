#!/usr/bin/env bash
# A missing examdata.xml: the error box first, then the start screen.
source "$(dirname "$0")/lib.sh"
start_x
mkdir -p "$E2E_TMP/work"
start_app "$E2E_TMP/work"
box=$(wait_window Mavoexam) || fail "no error box"
xdotool search --onlyvisible --name "^Автошкола Маво: Экзамен ПДД\$" >/dev/null 2>&1 && fail "the start screen came before the error box"
key "$box" Return
wait_window "Автошкола Маво: Экзамен ПДД" >/dev/null || fail "no start screen after the error box"
kill -0 "$APP_PID" || fail "the program ended"
echo "e2e missing bank: passed"
