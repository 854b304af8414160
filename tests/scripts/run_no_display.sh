#!/usr/bin/env bash
# scripts/run without a display: one line that says what to do, status 1, and nothing built.
#   bash tests/scripts/run_no_display.sh SOURCE_DIR
set -u
status=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM bash "$1/scripts/run" 2>&1 </dev/null) || status=$?
[ "$status" = 1 ] || { echo "FAIL: status $status: $out" >&2; exit 1; }
[ "$(wc -l <<<"$out")" = 1 ] && [[ $out == *"no display"*"xvfb-run"* ]] || { echo "FAIL: $out" >&2; exit 1; }
echo "scripts/run without a display: passed"
