#!/usr/bin/env bash
# The program started under the plain C locale (no LANG, as a container or a bare desktop has
# it): its windows reach X with their Russian titles whole, in WM_NAME as well as _NET_WM_NAME,
# so that window managers, task bars and tools that read the old property show them right.
source "$(dirname "$0")/lib.sh"
command -v xprop >/dev/null || { echo "SKIP: xprop is not installed" >&2; exit 77; }
START="Автошкола Маво: Экзамен ПДД"
start_x
make_bank "$E2E_TMP/work" 20 1
(cd "$E2E_TMP/work" && exec env -u LANG -u LANGUAGE LC_ALL=C "$MAVOEXAM" >"$E2E_TMP/app.log" 2>&1) &
APP_PID=$!
start=$(wait_window "$START") || fail "no start screen under the C locale (WM_NAME is not the title)"
# xprop, in this script's UTF-8 locale, prints each property decoded from its own encoding.
for property in WM_NAME _NET_WM_NAME; do
  shown=$(xprop -id "$start" "$property" | sed -nE 's/^[^=]*= "(.*)"$/\1/p')
  [ "$shown" = "$START" ] || fail "$property under the C locale: «$shown»"
done
# A box's title too (the start screen has none to open; the selection screen's warning does).
click "$start" 467 531
select=$(wait_window SelectModeForm) || fail "no selection screen"
click "$select" 452 531                      # "Тестирование" with nothing ticked
box=$(wait_window Mavoexam) || fail "no box for an empty selection"
xprop -id "$box" WM_NAME | grep -q '= "Mavoexam"$' || fail "the box's WM_NAME: $(xprop -id "$box" WM_NAME)"
echo "e2e C locale: passed"
