#!/usr/bin/env bash
# Start-up, as the learner waits for it: from starting the process to the first paint of the
# start screen, on the real bank, against a bare Qt program that shows an 800 × 600 window.
# Both are Release builds, run in alternation on one private X server; prints the median,
# minimum and maximum of each and the ratio of the medians.
#   bench/startup.sh [PAIRS]        (default 21 pairs)
# MAVO_REAL_BANK=DIR takes another bank than real-bank/ of MAVO_SHARED_DATA (../shared/data).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pairs=${1:-21}
bank=${MAVO_REAL_BANK:-${MAVO_SHARED_DATA:-$root/../shared/data}/real-bank}
[ -f "$bank/examdata.xml" ] || { echo "no bank at $bank (set MAVO_REAL_BANK)" >&2; exit 2; }
build=$root/build/release
tmp=$(mktemp -d)
{ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
  cmake --build "$build" --target mavoexam bare_window; } >"$tmp/build.log" 2>&1 ||
  { cat "$tmp/build.log" >&2; rm -rf "$tmp"; exit 1; }
Xvfb -displayfd 5 -noreset -screen 0 1280x1024x24 -nolisten tcp 5>"$tmp/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$tmp/display")
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/.local/share XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

python3 - "$pairs" "$build/bench/bare_window" "$build/mavoexam" "$bank" <<'PY'
import os, statistics, subprocess, sys, time
pairs, bare, mavo, bank = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
env = dict(os.environ, MAVO_REPORT_FIRST_PAINT="1")
programs = {"bare window": [bare], "mavoexam": [mavo, "--bank", bank]}

def once(cmd):
    start = time.time_ns()
    out = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout
    return (int(out.split()[-1]) - start) / 1e6

for cmd in programs.values():   # warm the file cache and the fonts' cache
    once(cmd)
times = {name: [] for name in programs}
for i in range(pairs):
    order = list(programs) if i % 2 == 0 else list(reversed(programs))
    for name in order:
        times[name].append(once(programs[name]))
for name, ms in times.items():
    print(f"{name:12s} median {statistics.median(ms):7.1f} ms   min {min(ms):7.1f}   max {max(ms):7.1f}   ({pairs} runs)")
ratio = statistics.median(times["mavoexam"]) / statistics.median(times["bare window"])
print(f"ratio mavoexam / bare window (medians): {ratio:.2f}")
PY
