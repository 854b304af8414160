#!/usr/bin/env bash
# The Windows bank tool's reports are the Linux tool's, line for line, with the same exit status:
# `mavoexam-bank check` on the real bank and `import-json` on the published set (in Russian and
# with --english), run under Wine with the output redirected to a file (UTF-8 on both systems,
# lines ending in LF on both: the tool writes its lines as they are); and the banks that the two
# imports write are the same bytes. The one line that names a folder names it each system's way
# (Z:\work\… under Wine): the Windows form of that folder is put back to the Linux one before the
# compare.
#   tests/windows/bank_reports.sh
# Needs the Windows build (build/windows, scripts/windows) and the Linux one (build/test, or the
# tree in MAVO_TEST_BUILD); the shared data in ../shared/data (MAVO_SHARED_DATA). Exits 77, with a
# line "SKIP: reason", when one of them is missing. scripts/windows-test runs it after ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
data=${MAVO_SHARED_DATA:-$root/../shared/data}
linux=${MAVO_TEST_BUILD:-$root/build/test}/banktool/mavoexam-bank
windows=$root/build/windows/mavoexam-bank.exe
skip() { echo "SKIP: bank_reports: $*"; exit 77; }
[ -d "$data/real-bank" ] || skip "no real bank in $data/real-bank (the shared data)"
[ -d "$data/open-json" ] || skip "no published set in $data/open-json (the shared data)"
[ -x "$linux" ] || skip "no Linux mavoexam-bank to compare with ($linux: build the Linux tree first)"
[ -f "$windows" ] || skip "no $windows (run scripts/windows)"
data=$(cd "$data" && pwd -P)
export ASAN_OPTIONS=detect_leaks=0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/linux" "$work/windows"
# The Windows name of a folder of this machine: drive Z: is its root under Wine.
winpath() { local p=$1; echo "Z:${p//\//\\}"; }

# run SYSTEM NAME ARGUMENTS…: one run of the tool in SYSTEM's folder, its output in NAME.txt,
# its exit status as the last line.
run() {
  local system=$1 name=$2 status=0
  shift 2
  cd "$work/$system"
  if [ "$system" = linux ]; then
    LC_ALL=C.UTF-8 "$linux" "$@" >"$name.txt" 2>"$name.err" || status=$?
  else
    local args=() a
    for a in "$@"; do
      [[ $a == /* ]] && a=$(winpath "$a")
      args+=("$a")
    done
    "$root/scripts/wine-run" "$windows" "${args[@]}" >"$name.txt" 2>"$name.err" || status=$?
    # What the Windows tool calls a folder of this machine (and what lies below it), named as
    # Linux names it.
    python3 - "$name.txt" "$root" "$data" <<'EOF'
import sys
path, *folders = sys.argv[1:]
lines = open(path, "rb").read().split(b"\n")
for folder in folders:
    native = ("Z:" + folder.replace("/", "\\")).encode()
    for i, line in enumerate(lines):
        head, found, tail = line.partition(native)
        if found:
            lines[i] = head + folder.encode() + tail.replace(b"\\", b"/")
open(path, "wb").write(b"\n".join(lines))
EOF
  fi
  echo "exit status $status" >>"$name.txt"
}

failed=0
compare() {
  local name=$1
  if cmp -s "$work/linux/$name.txt" "$work/windows/$name.txt"; then
    echo "bank_reports: $name: the same report ($(wc -l <"$work/linux/$name.txt") lines)"
  else
    echo "bank_reports: $name: the Windows report differs from the Linux one:"
    diff -u "$work/linux/$name.txt" "$work/windows/$name.txt" | head -n 40 || true
    if grep -q $'\r' "$work/windows/$name.txt"; then
      echo "bank_reports: $name: the Windows report has CR LF line ends"
    fi
    failed=1
  fi
}

for system in linux windows; do
  run $system check check "$data/real-bank"
  run $system import import-json "$data/open-json" bank
  run $system import-english import-json "$data/open-json" bank-english --english
done
compare check
compare import
compare import-english
for bank in bank bank-english; do
  if ! diff -r "$work/linux/$bank" "$work/windows/$bank" >/dev/null; then
    echo "bank_reports: the banks written in $bank differ:"
    diff -rq "$work/linux/$bank" "$work/windows/$bank" | head -n 10 || true
    failed=1
  fi
done
[ $failed = 0 ] && echo "bank_reports: the banks written are the same bytes"
exit $failed
