#!/usr/bin/env bash
# Answer to next question, as the learner sees it: from pressing Enter on a right answer in the
# knowledge check to the last repaint of the testing window that follows (the X server's DAMAGE
# events, bench/xdamage_driver.py), on the real bank, against a bare Qt window that swaps in the
# next question's texts and an already decoded picture (bench/bare/bare_swap.cpp).
# Both are Release builds, run in alternation on one private X server, a process at a time: a
# trainer process goes to the testing screen and times 19 answers (option 1, then Enter; the
# 20th answer, which opens the result box, is not given), an anchor process times 19 Enters on
# 20 questions drawn at random from the same bank. A first process of each is not counted.
# Prints the median, minimum, maximum and 99th percentile of each, and the ratio of the medians.
#   bench/next_question.sh [PROCESSES]     (default 7 of each: 133 samples a side)
# MAVO_REAL_BANK=DIR takes another bank than real-bank/ of MAVO_SHARED_DATA (../shared/data);
# MAVO_BENCH_BUILD=DIR another build folder than build/release; MAVO_BENCH_QUIET_MS another quiet
# spell than 250 ms for the end of a repaint.
# The first counted process of each lists the rectangles of three answers and watches its window
# for 3 s after the last one, for repaints that no key caused (on stderr).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
processes=${1:-7}
answers=19
quiet=${MAVO_BENCH_QUIET_MS:-250}
bank=${MAVO_REAL_BANK:-${MAVO_SHARED_DATA:-$root/../shared/data}/real-bank}
[ -f "$bank/examdata.xml" ] || { echo "no bank at $bank (set MAVO_REAL_BANK)" >&2; exit 2; }
bank=$(realpath "$bank")
build=$(realpath -m "${MAVO_BENCH_BUILD:-$root/build/release}")
python=/usr/bin/python3
"$python" -c 'import Xlib.ext.damage, Xlib.ext.xtest' 2>/dev/null ||
  { echo "the driver needs python3-xlib (scripts/bootstrap installs it)" >&2; exit 2; }
tmp=$(mktemp -d)
{ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$build" --target mavoexam bare_swap; } >"$tmp/build.log" 2>&1 ||
  { cat "$tmp/build.log" >&2; rm -rf "$tmp"; exit 1; }
mavo=$build/mavoexam
bare=$build/bench/bare_swap

app=
Xvfb -displayfd 5 -noreset -screen 0 1280x1024x24 -nolisten tcp 5>"$tmp/display" 2>/dev/null &
xvfb=$!
trap '[ -n "$app" ] && kill $app 2>/dev/null; kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$tmp/display")
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/.local/share XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# No accessibility bus for either program: events sent to a screen reader would be work that
# only the trainer, with its named controls, does.
unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS
export NO_AT_BRIDGE=1
export LC_ALL=C.UTF-8 # xdotool matches the Russian titles in a UTF-8 locale (see tests/e2e/lib.sh)

# The bank with every right answer moved to the first place, so that option 1 is always right
# (still Windows-1251, the same pictures), and the anchor's lists: 20 questions of the same bank
# for each anchor process, with the same texts, answers and pictures.
work=$tmp/bank
mkdir -p "$work"
ln -s "$bank/pictures" "$work/pictures"
cp -r "$root/demo/images" "$work/"
"$python" - "$bank/examdata.xml" "$work" $((processes + 1)) $((answers + 1)) <<'PY'
import os, random, re, sys
source, work, lists, per_list = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
text = open(source, "rb").read().decode("cp1251")
answer = re.compile(r"<ANSWER\b[^>]*>.*?</ANSWER\s*>", re.S)
right = re.compile(r"""\bcorrect\s*=\s*["']\s*yes\s*["']""", re.I)
questions = []

def first_right(match):
    block = match.group(0)
    found = list(answer.finditer(block))
    ordered = sorted(found, key=lambda a: not right.search(a.group(0)[:a.group(0).index(">")]))
    head = re.match(r"<QUESTION\b([^>]*)>([^<]*)", block)
    qid = re.search(r"""\bid\s*=\s*["'](\d+)""", head.group(1)).group(1)
    picture = os.path.join(work, "pictures", qid + ".jpg")
    questions.append((head.group(2).strip(),
                      [re.sub(r"^<[^>]*>|</ANSWER\s*>$", "", a.group(0)).strip() for a in ordered],
                      picture if os.path.isfile(picture) else ""))
    out, at = [], 0
    for old, new in zip(found, ordered):
        out += [block[at:old.start()], new.group(0)]
        at = old.end()
    return "".join(out) + block[at:]

text = re.sub(r"<QUESTION\b.*?</QUESTION\s*>", first_right, text, flags=re.S)
open(os.path.join(work, "examdata.xml"), "wb").write(text.encode("cp1251"))

def escaped(s):
    return s.replace("\\", "\\\\").replace("\r", "").replace("\n", "\\n")

for n in range(lists):
    with open(os.path.join(work, f"anchor-{n}.txt"), "w", encoding="utf-8") as out:
        for question, options, picture in random.sample(questions, per_list):
            out.write(f"Q\t{escaped(question)}\n")
            out.writelines(f"A\t{escaped(o)}\n" for o in options)
            if picture:
                out.write(f"P\t{picture}\n")
PY

# window NAME: the id of the shown window titled exactly NAME, once there is one.
window() {
  local id
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) && [ -n "$id" ] && { echo "$id"; return; }
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  echo "no window $1 (see the program's output below)" >&2
  cat "$tmp/app.log" >&2
  return 1
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }

# trainer FILE [OPTIONS]: one trainer process; its samples go to FILE, OPTIONS to the driver.
trainer() {
  local start select
  (cd "$work" && exec "$mavo" --bank "$work" >"$tmp/app.log" 2>&1) &
  app=$!
  start=$(window "Автошкола Маво: Экзамен ПДД")
  click "$start" 467 531                   # to the selection screen
  select=$(window SelectModeForm)
  click "$select" 392 195                  # every category
  click "$select" 452 531                  # «Тестирование»: the knowledge check
  window TestingForm >/dev/null
  "$python" "$root/bench/xdamage_driver.py" TestingForm $answers --choose 1 --quiet-ms "$quiet" ${2:-} >>"$1"
  kill $app; wait $app 2>/dev/null || true; app=
}

# anchor N FILE [OPTIONS]: one anchor process on list N; its samples go to FILE, OPTIONS to the
# driver.
anchor() {
  "$bare" "$work/anchor-$1.txt" >"$tmp/app.log" 2>&1 &
  app=$!
  "$python" "$root/bench/xdamage_driver.py" BareSwap $answers --quiet-ms "$quiet" ${3:-} >>"$2"
  kill $app; wait $app 2>/dev/null || true; app=
}

trainer "$tmp/warm"                        # the file cache, the fonts' cache
anchor 0 "$tmp/warm"
for i in $(seq "$processes"); do
  details=
  [ "$i" = 1 ] && details="--details 3 --linger 3"
  if [ $((i % 2)) = 1 ]; then
    trainer "$tmp/mavoexam" "$details" 2> >(sed 's/^/mavoexam  /' >&2)
    anchor "$i" "$tmp/bare" "$details" 2> >(sed 's/^/bare swap /' >&2)
  else
    anchor "$i" "$tmp/bare"
    trainer "$tmp/mavoexam"
  fi
done
sleep 0.2 # the last details on stderr

"$python" - "$tmp/mavoexam" "$tmp/bare" <<'PY'
import math, statistics, sys
sides = {}
for name, path in zip(["mavoexam", "bare swap"], sys.argv[1:]):
    rows = [line.split() for line in open(path)]
    sides[name] = [[float(r[k]) for r in rows] for k in range(4)]
for name, (ms, events, bursts, first) in sides.items():
    p99 = sorted(ms)[math.ceil(0.99 * len(ms)) - 1]
    print(f"{name:9s} median {statistics.median(ms):6.1f} ms   min {min(ms):6.1f}   max {max(ms):6.1f}"
          f"   p99 {p99:6.1f}   ({len(ms)} samples)")
for name, (ms, events, bursts, first) in sides.items():
    print(f"{name:9s} damage per answer: {statistics.median(events):g} rectangles (min {min(events):g},"
          f" max {max(events):g}); first one after a median {statistics.median(first):.1f} ms,"
          f" last one at most {max(m - f for m, f in zip(ms, first)):.1f} ms after the first")
ratio = statistics.median(sides["mavoexam"][0]) / statistics.median(sides["bare swap"][0])
print(f"ratio mavoexam / bare swap (medians): {ratio:.2f}")
PY
