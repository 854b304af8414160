#!/usr/bin/env bash
# Eleven stored tests and one new test: the history screen shows them all, and ten stay on disk.
source "$(dirname "$0")/lib.sh"
start_x
make_bank "$E2E_TMP/work" 20 1
mkdir -p "$HISTORY_DIR"
for n in $(seq 0 10); do
  # StartedAt 0, 20 answered, 10 + n correct, status 2, reserved 0
  printf '\0\0\0\0\0\0\0\0\x14\0\0\0'"$(printf '\\x%02x' $((10 + n)))"'\0\0\0\x02\0\0\0\0\0\0\0' >>"$HISTORY_DIR/mavohist.mav"
  printf '\x01\0\0\0\x14\0\0\0'"$(printf '\\x%02x' $((10 + n)))"'\0\0\0' >"$HISTORY_DIR/ct$n.mav"
  printf '\x01\0\0\0\x14\0\0\0'"$(printf '\\x%02x' $((10 + n)))"'\0\0\0' >"$HISTORY_DIR/crd$n.mav"
done
start_app "$E2E_TMP/work"
testing=$(to_testing) || exit 1
answer "$testing" 1
click "$testing" $CANCEL_TEST
box=$(wait_window Mavoexam) || fail "no question"
key "$box" Return
wait_window HistoryForm >/dev/null || fail "no history screen"
[ "$(stat -c %s "$HISTORY_DIR/mavohist.mav")" = 240 ] || fail "summary file of $(stat -c %s "$HISTORY_DIR/mavohist.mav") bytes"
[ "$(summary | head -n1)" = "20 12 2" ] || fail "the oldest kept test is $(summary | head -n1)"
[ "$(summary | tail -n1)" = "1 1 4" ] || fail "the newest test is $(summary | tail -n1)"
[ -f "$HISTORY_DIR/ct9.mav" ] && [ ! -e "$HISTORY_DIR/ct10.mav" ] || fail "tally files: $(ls "$HISTORY_DIR")"
echo "e2e ten kept: passed"
