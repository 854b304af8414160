# Helpers for the end-to-end tests: a private X server, the real program with a temporary
# HOME and working directory, and real input events through xdotool.
# Sourced by tests/e2e/*.sh, which CTest runs as: bash SCRIPT MAVOEXAM SOURCE_DIR

set -u
# The one place the end-to-end tests and the scripts built on them (screenshots, benchmarks) take
# their locale: UTF-8 whatever the machine has (a container or CI often has none, which is the C
# locale). xdotool and xprop read and match the Russian window titles in the locale's character
# set, a question's words are cut by letters rather than bytes, and the Python helpers read the
# accessibility tree's texts; the program itself runs the same under either (tests/e2e/c_locale.sh).
export LC_ALL=C.UTF-8
unset LANGUAGE
# A script that reads the accessibility tree sets MAVO_E2E_A11Y=1 before sourcing this file: it
# runs again on a private D-Bus session, on which the accessibility bus starts on demand.
if [ -n "${MAVO_E2E_A11Y:-}" ] && [ -z "${MAVO_A11Y_BUS:-}" ]; then
  for tool in dbus-run-session /usr/bin/python3; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    { echo "SKIP: python3-gi with gir1.2-atspi-2.0 is not installed"; exit 77; }
  # The bus and the accessibility bus keep their sockets in a runtime folder of their own, so
  # that scripts running side by side never share one.
  a11y_dir=$(mktemp -d)
  mkdir -m 700 "$a11y_dir/run"
  HOME=$a11y_dir XDG_RUNTIME_DIR=$a11y_dir/run MAVO_A11Y_BUS=1 dbus-run-session -- bash "$0" "$@"
  status=$?
  rm -rf "$a11y_dir"
  exit $status
fi
MAVOEXAM=$1
SOURCE_DIR=$2
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

E2E_TMP=$(mktemp -d)
export HOME=$E2E_TMP/home
export XDG_DATA_HOME=$HOME/.local/share
export XDG_RUNTIME_DIR=$E2E_TMP/run
# A script without a session bus of its own gives the program none: looking for one, the
# program would start one through dbus-launch, forked from one of its threads, and a child forked
# that way can hang for good in the sanitizers' allocator before it runs anything.
[ -n "${MAVO_A11Y_BUS:-}" ] || export DBUS_SESSION_BUS_ADDRESS=unix:path=$E2E_TMP/no-session-bus
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS=detect_leaks=0
HISTORY_DIR=$XDG_DATA_HOME/MavoData
# How long a wait for the program lasts before the test gives up. Every wait ends as soon as
# what it waits for has happened; the bound only keeps a broken run from hanging, and is long
# so that a busy machine makes the tests slower, never red.
WAIT_SECONDS=${MAVO_E2E_WAIT:-120}
APP_PID=
XVFB_PID=

cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait "$APP_PID" "$XVFB_PID" 2>/dev/null
  rm -rf "$E2E_TMP"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; [ -f "$E2E_TMP/app.log" ] && tail -n 30 "$E2E_TMP/app.log" >&2; exit 1; }

# within COMMAND...: runs COMMAND until it succeeds, every tenth of a second; fails after
# WAIT_SECONDS.
within() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}

# start_x [WIDTHxHEIGHT]: a private X server (1280x1024 unless told) on a display that Xvfb
# itself finds free, so that scripts running side by side never share one.
start_x() {
  local n=
  rm -f "$E2E_TMP/display" # a server started before told its own
  Xvfb -displayfd 5 -noreset -screen 0 "${1:-1280x1024}x24" -nolisten tcp 5>"$E2E_TMP/display" >"$E2E_TMP/xvfb.log" 2>&1 &
  XVFB_PID=$!
  x_told() { [ -s "$E2E_TMP/display" ] || ! kill -0 "$XVFB_PID" 2>/dev/null; }
  within x_told
  n=$(head -n1 "$E2E_TMP/display" 2>/dev/null)
  [ -n "$n" ] && kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb did not start"
  export DISPLAY=:$n
}

# start_app WORKDIR: starts the program in WORKDIR.
start_app() {
  (cd "$1" && exec "$MAVOEXAM" >"$E2E_TMP/app.log" 2>&1) &
  APP_PID=$!
}

# visible NAME [ID]: prints the id of a visible window whose title is exactly NAME (or tells
# whether window ID is one of them); fails when there is none.
visible() {
  if [ -n "${2:-}" ]; then
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -qx "$2"
  else
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 | grep .
  fi
}
not_visible() { ! visible "$@" >/dev/null; }

# wait_window NAME: the id of the visible window whose title is exactly NAME, once there is one;
# fails at once when the program has ended.
wait_window() {
  local name=$1
  shown_or_ended() { visible "$name" >/dev/null || { [ -n "$APP_PID" ] && ! kill -0 "$APP_PID" 2>/dev/null; }; }
  within shown_or_ended && visible "$name"
}

# wait_gone NAME [ID]: waits until no visible window has the title NAME (or window ID is gone).
wait_gone() { within not_visible "$@"; }

# click WINDOW X Y: a real left click at client coordinates of a window.
click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.3
}

# press WINDOW NAME: a real left click on the control called NAME (a button's text) on the shown
# window titled WINDOW, at the place the accessibility tree gives for it. Only for the scripts
# that read the tree (MAVO_E2E_A11Y=1).
press() {
  local at
  at=$(/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/atspi_app.py" point "$APP_PID" "$1" "$2") ||
    fail "no «$2» to press on $1"
  xdotool mousemove $at click 1
  sleep 0.3
}

# key WINDOW KEY: focuses the window and presses a key.
key() {
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key "$2"
  sleep 0.3
}

app_ended() { ! kill -0 "$APP_PID" 2>/dev/null; }

wait_exit() {
  within app_ended || return 124
  wait "$APP_PID"
}

# boxes KEY [N]: answers the next N message boxes (one by default) with KEY, one after the
# other: each box is waited for, and the next one only once the key has closed it.
boxes() {
  local box
  for _ in $(seq "${2:-1}"); do
    box=$(wait_window Mavoexam) || fail "no box to answer with $1"
    key "$box" "$1"
    wait_gone Mavoexam "$box" || fail "the box stayed open after $1"
  done
}

shot() { command -v import >/dev/null && import -window root "$1" 2>/dev/null; }

# make_bank DIR QUESTIONS CATEGORIES: a Windows-1251 bank with one card per 20 questions;
# the first answer of every question is the right one.
make_bank() {
  local dir=$1 n=$2 cats=$3 i
  mkdir -p "$dir"
  {
    echo '<?xml version="1.0" encoding="windows-1251"?>'
    echo '<EXAMDATA><CATEGORIESLIST>'
    for i in $(seq "$cats"); do echo "<CATEGORY id=\"$i\">Категория $i</CATEGORY>"; done
    echo '</CATEGORIESLIST><CARDSLIST>'
    for i in $(seq $(( (n + 19) / 20 ))); do echo "<CARD id=\"$i\">Билет $i</CARD>"; done
    echo '</CARDSLIST><QUESTIONSLIST>'
    for i in $(seq "$n"); do
      echo "<QUESTION id=\"$i\" cat=\"$(( (i - 1) % cats + 1 ))\" card=\"$(( (i - 1) / 20 + 1 ))\">Вопрос $i"
      echo "<ANSWER correct=\"YES\">Верно</ANSWER><ANSWER>Неверно</ANSWER><COMMENT>Пояснение $i</COMMENT></QUESTION>"
    done
    echo '</QUESTIONSLIST></EXAMDATA>'
  } | iconv -f UTF-8 -t CP1251 >"$dir/examdata.xml"
  cp -r "$SOURCE_DIR/demo/images" "$dir/"
}

# real_bank_work DIR: a working directory on the real question bank (MAVO_REAL_BANK, by default
# real-bank/ of the shared data: MAVO_SHARED_DATA, which CTest passes from the CMake cache
# variable of that name, else ../shared/data beside the repository), with the demo's images;
# skips the test, and says why, when the bank is not there.
real_bank_work() {
  REAL_BANK=${MAVO_REAL_BANK:-${MAVO_SHARED_DATA:-$SOURCE_DIR/../shared/data}/real-bank}
  if [ ! -f "$REAL_BANK/examdata.xml" ]; then
    echo "SKIP: no real question bank: $REAL_BANK/examdata.xml is missing (MAVO_REAL_BANK names the folder)" >&2
    exit 77
  fi
  mkdir -p "$1"
  ln -s "$(realpath "$REAL_BANK/examdata.xml")" "$1/examdata.xml"
  [ -d "$REAL_BANK/pictures" ] && ln -s "$(realpath "$REAL_BANK/pictures")" "$1/pictures"
  cp -r "$SOURCE_DIR/demo/images" "$1/"
}

# distinct_texts DIR: makes DIR's examdata.xml (a link to the real bank's, from real_bank_work) a
# copy in which a question that another one has the same text and answers as, with another
# right answer (told apart only by their pictures), ends its text with its number, so that the
# question on screen can be found in the bank by its texts alone.
distinct_texts() {
  local bank
  bank=$(realpath "$1/examdata.xml")
  rm "$1/examdata.xml"
  /usr/bin/python3 - "$bank" "$1/examdata.xml" <<'PY' || fail "no copy of the bank"
import re, sys
text = open(sys.argv[1], "rb").read().decode("cp1251")
question = re.compile(r"(<QUESTION\b[^>]*\bid\s*=\s*\"(\d+)\"[^>]*>)([^<]*)(.*?</QUESTION>)", re.S)
def key(m):
    answers = tuple(a.strip() for a in re.findall(r"<ANSWER\b[^>]*>(.*?)</ANSWER>", m.group(4), re.S))
    right = [i for i, a in enumerate(re.findall(r"<ANSWER\b([^>]*)>", m.group(4))) if re.search(r'correct\s*=\s*"YES"', a, re.I)]
    return (m.group(3).strip(), answers), tuple(right)
rights = {}
for m in question.finditer(text):
    k, r = key(m)
    rights.setdefault(k, set()).add(r)
def mark(m):
    k, _ = key(m)
    if len(rights[k]) < 2:
        return m.group(0)
    own = m.group(3).rstrip()
    return m.group(1) + own + " (№" + m.group(2) + ")" + m.group(3)[len(own):] + m.group(4)
open(sys.argv[2], "wb").write(question.sub(mark, text).encode("cp1251"))
PY
}

# close_boxes [N]: answers the next N boxes (one by default) with Enter ("OK", or "Да" for a
# question).
close_boxes() { boxes Return "${1:-1}"; }

# answer WINDOW K: chooses option K with its key and presses Enter.
answer() {
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key "$2"
  sleep 0.15
  xdotool key Return
  sleep 0.3
}

# The summary file's records: "answered correct status" per line.
summary() {
  od -An -v -t d4 -w24 "$HISTORY_DIR/mavohist.mav" | awk '{print $3, $4, $5}'
}

# Screen coordinates of the controls used below.
SELECT_ALL="392 195"
MODE_EXAM="140 234"
TO_EXAM="452 531"
CANCEL_TEST="810 631"
NEW_TEST="612 631"

# to_testing [exam]: from the start screen through the selection screen (every item ticked,
# the exam mode when asked) to a running test; prints the testing screen's window id.
to_testing() {
  local start select
  start=$(wait_window "Автошкола Маво: Экзамен ПДД") || fail "no start screen"
  click "$start" 467 531
  select=$(wait_window SelectModeForm) || fail "no selection screen"
  [ "${1:-}" = exam ] && click "$select" $MODE_EXAM
  click "$select" $SELECT_ALL
  click "$select" $TO_EXAM
  wait_window TestingForm || fail "no testing screen"
}
