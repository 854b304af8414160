#!/usr/bin/env bash
# The school edition end to end, on a real PostgreSQL server: a learner logs in through the
# accessibility tree (AT-SPI), passes a knowledge check, and the instructor's report shows it;
# then the server stops, the learner answers on, the trainer is killed with those answers unsent,
# and once the server is back the next start sends them, each exactly once.
MAVO_E2E_A11Y=1
source "$(dirname "$0")/lib.sh"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
tool=${MAVO_SCHOOL_TOOL:-$(dirname "$MAVOEXAM")/mavoexam-school}
[ -x "$tool" ] || { echo "SKIP: no mavoexam-school beside the program" >&2; exit 77; }
atspi() { /usr/bin/python3 "$(dirname "$0")/atspi_app.py" "$@"; }

# The server, in a folder of its own under the system's temporary folder (the server's user must
# reach it), stopped and removed with the test's other files.
pg=$(mktemp -u "${TMPDIR:-/tmp}/mavo-pg-XXXXXXXX")
bash "$SOURCE_DIR/scripts/pg-cluster" start "$pg"
status=$?
[ $status = 77 ] && exit 77
[ $status = 0 ] || fail "no PostgreSQL server"
trap 'bash "$SOURCE_DIR/scripts/pg-cluster" stop "$pg"; cleanup' EXIT
admin() { env $(cat "$pg/env") "$@"; }
admin psql -X -q -c "CREATE DATABASE school" || fail "no database"
conn="host=$pg port=$(sed -n 's/^PGPORT=//p' "$pg/env") dbname=school"
admin "$tool" --db "$conn" init >/dev/null || fail "init"
password=$(admin "$tool" --db "$conn" add-learner anna --name "Анна Иванова" --group А-1 | sed -n 's/^Пароль: //p')
[ -n "$password" ] || fail "no password for anna"
sql() { admin psql -X -tA -d school -c "$1"; }

start_x
make_bank "$E2E_TMP/work" 20 1
/usr/bin/python3 "$(dirname "$0")/accessible_history.py" --start-bus || fail "no accessibility bus"
export MAVOEXAM_SCHOOL=$conn
TITLE="Автошкола Маво: Экзамен ПДД"

# log_in: the dialog, the login and password typed into its fields, «Войти».
log_in() {
  wait_window "Вход в автошколу" >/dev/null || fail "no login dialog"
  not_visible "$TITLE" || fail "the start screen works before the login"
  atspi settext "$APP_PID" "Вход в автошколу" "Логин" anna || fail "cannot type the login"
  atspi settext "$APP_PID" "Вход в автошколу" "Пароль" "$password" || fail "cannot type the password"
  press "Вход в автошколу" "Войти"
  wait_window "$TITLE" >/dev/null || fail "no start screen after the login"
}

start_app "$E2E_TMP/work"
log_in
testing=$(to_testing) || exit 1
for _ in $(seq 20); do answer "$testing" 1; done
close_boxes                                  # the result
wait_window HistoryForm >/dev/null || fail "no history screen"
[ -f "$HISTORY_DIR/school/anna/mavoanswers.sqlite" ] || fail "no record in anna's own folder: $(ls -R "$HISTORY_DIR")"
[ ! -e "$HISTORY_DIR/mavoanswers.sqlite" ] || fail "the shared folder got a record"
arrived() { [ "$(sql "SELECT count(*) FROM mavo.answers WHERE learner = 'anna'")" = "$1" ]; }
within arrived 20 || fail "the server has $(sql "SELECT count(*) FROM mavo.answers") answers, not 20"
within eval '[ "$(sql "SELECT count(*) FROM mavo.tests WHERE learner = '"'anna'"' AND right_answers = 20")" = 1 ]' ||
  fail "the server has no test of anna's"
report=$(admin "$tool" --db "$conn" report 2>&1) || fail "report: $report"
grep -q "anna" <<<"$report" || fail "the report does not show anna: $report"

# The server goes; three answers more; the trainer is killed before it could send them.
bash "$SOURCE_DIR/scripts/pg-cluster" halt "$pg" || fail "cannot stop the server"
history=$(wait_window HistoryForm)
click "$history" $NEW_TEST
select=$(wait_window SelectModeForm) || fail "no selection screen"
click "$select" $SELECT_ALL
click "$select" $TO_EXAM
testing=$(wait_window TestingForm) || fail "no testing screen"
for _ in 1 2 3; do answer "$testing" 1; done
# Killed once the three answers are in the login's record, waiting there to be sent.
record=$HISTORY_DIR/school/anna/mavoanswers.sqlite
waiting() { /usr/bin/python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM school_answers WHERE sent = 0").fetchone()[0])' "$record" 2>/dev/null; }
kept() { [ "$(waiting)" = 3 ]; }
within kept || fail "the three answers are not waiting in the record"
kill -9 "$APP_PID"
wait "$APP_PID" 2>/dev/null
bash "$SOURCE_DIR/scripts/pg-cluster" restart "$pg" || fail "the server did not start again"
[ "$(sql "SELECT count(*) FROM mavo.answers")" = 20 ] || fail "answers reached a stopped server"

start_app "$E2E_TMP/work"
log_in
within arrived 23 || fail "after the restart the server has $(sql "SELECT count(*) FROM mavo.answers") answers, not 23"
# Nothing waits any more, and the server holds each answer once (20 + 3, by their own ids).
sent() { [ "$(waiting)" = 0 ]; }
within sent || fail "answers still wait to be sent"
[ "$(sql "SELECT count(*) FROM mavo.answers")" = 23 ] || fail "an answer arrived twice"
echo "e2e school: passed"
