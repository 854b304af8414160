#!/usr/bin/env bash
# The installed tree's launcher: installed under another prefix and staged with DESTDIR, started
# from another folder, through a symbolic link on the PATH, on MAVOEXAM_DATA and on a --bank of
# its own, relative to the folder it is started in. A folder without a bank shows the error
# box, which tells that the launcher did not fall back to the demo bank. The bank tools installed
# beside it find the demo bank's images/ from their own place.
source "$(dirname "$0")/lib.sh"
command -v cmake >/dev/null || { echo "SKIP: cmake is not installed" >&2; exit 77; }
build=$(dirname "$MAVOEXAM")
cmake --install "$build" --prefix "$E2E_TMP/prefix" >"$E2E_TMP/install.log" 2>&1 || fail "install into a prefix"
DESTDIR=$E2E_TMP/stage cmake --install "$build" >"$E2E_TMP/stage.log" 2>&1 || fail "staged install"
launcher=$E2E_TMP/prefix/bin/mavoexam
staged=$(find "$E2E_TMP/stage" -path '*/bin/mavoexam' -type f)
[ -x "$launcher" ] && [ -x "$staged" ] || fail "no launcher installed"
mkdir -p "$E2E_TMP/links" "$E2E_TMP/somewhere/nobank" "$E2E_TMP/somewhere/mybank"
ln -s "$launcher" "$E2E_TMP/links/mavoexam"
cp "$SOURCE_DIR/demo/examdata.xml" "$E2E_TMP/somewhere/mybank/"
# The bank tools of the prefix, through a link to their link on the PATH, from another folder:
# an imported bank gets the installed demo bank's images/, found from the tool's own place.
ln -s "$E2E_TMP/prefix/bin/mavoexam-bank" "$E2E_TMP/links/mavoexam-bank"
mkdir -p "$E2E_TMP/json"
printf '[{"question": "Вопрос", "topic": ["Общие положения"], "image": "./images/no_image.jpg", "answers": %s}]\n' \
  '[{"answer_text": "Да", "is_correct": true}, {"answer_text": "Нет", "is_correct": false}]' >"$E2E_TMP/json/Билет 1.json"
status=0
(cd "$E2E_TMP/somewhere" && env PATH="$E2E_TMP/links:$PATH" mavoexam-bank import-json "$E2E_TMP/json" imported) \
  >"$E2E_TMP/import.log" 2>&1 || status=$?
[ "$status" = 1 ] || fail "mavoexam-bank import-json: status $status, not 1 (one question is too few): $(cat "$E2E_TMP/import.log")"
diff -r "$E2E_TMP/prefix/share/mavoexam/images" "$E2E_TMP/somewhere/imported/images" >/dev/null ||
  fail "the imported bank has not the installed images/: $(cat "$E2E_TMP/import.log")"
rm -rf "$E2E_TMP/somewhere/imported"

start_x
# One client stays connected throughout: the server resets whenever its last client leaves,
# and a program connecting during the reset cannot open the display.
xdotool sleep 3600 &
HOLD_PID=$!
trap 'kill "$HOLD_PID" 2>/dev/null; cleanup' EXIT

START="Автошкола Маво: Экзамен ПДД"

# run_case EXPECT COMMAND...: runs the command in $E2E_TMP/somewhere; EXPECT is "start" (the
# start screen and no box), "box" (the error box of a missing bank) or "refused" (status 2
# and a message, no window).
run_case() {
  local expect=$1 status=0
  shift
  (cd "$E2E_TMP/somewhere" && exec "$@" >"$E2E_TMP/app.log" 2>&1) &
  APP_PID=$!
  case $expect in
    start)
      wait_window "$START" >/dev/null || fail "no start screen: $*"
      xdotool search --onlyvisible --name '^Mavoexam$' >/dev/null 2>&1 && fail "a box is open: $*" ;;
    box)
      wait_window Mavoexam >/dev/null || fail "no error box: $*" ;;
    refused)
      wait_exit || status=$?
      [ "$status" = 2 ] || fail "status $status, not 2: $*"
      grep -q '^mavoexam: папка «.*» не найдена\.$' "$E2E_TMP/app.log" || fail "no message: $*" ;;
  esac
  kill "$APP_PID" 2>/dev/null
  wait "$APP_PID" 2>/dev/null
  APP_PID=
  wait_gone "$START" && wait_gone Mavoexam || fail "a window stayed after: $*"
}

#        expect   command
run_case start    "$launcher"
run_case start    "$staged"
run_case start    env PATH="$E2E_TMP/links:$PATH" mavoexam
run_case start    "$launcher" --bank mybank
run_case start    env MAVOEXAM_DATA=mybank "$launcher"
run_case box      env MAVOEXAM_DATA=nobank "$launcher"
run_case box      env MAVOEXAM_DATA=mybank "$launcher" --bank nobank
run_case refused  "$launcher" --bank none
run_case refused  env MAVOEXAM_DATA="$E2E_TMP/none" "$launcher"
echo "e2e package: passed"
