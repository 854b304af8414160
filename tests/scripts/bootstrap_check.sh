#!/usr/bin/env bash
# scripts/bootstrap's check of the commands, on a PATH made here of links to the real commands:
# with every one there it passes; with one taken away it fails at once and its one line names
# that command and the package to install, for the run and the test sets alike.
#   bash tests/scripts/bootstrap_check.sh SOURCE_DIR
set -u
bootstrap=$1/scripts/bootstrap
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# path_without SET COMMAND: a folder of links to every command of SET but COMMAND ("" for none).
path_without() {
  local dir=$tmp/$1-${2:-all} entry name
  mkdir -p "$dir"
  while read -r entry; do
    name=${entry%%:*}
    [ "$name" = "$2" ] && continue
    [[ $name == /* ]] && continue # named by its full path: not taken from the PATH
    ln -sf "$(command -v "$name")" "$dir/$name"
  done < <(bash "$bootstrap" commands "$1")
  echo "$dir"
}

for set in run test; do
  bash "$bootstrap" check "$set" >/dev/null 2>&1 || { echo "SKIP: the $set commands are not all installed here (scripts/bootstrap installs them)"; exit 77; }
  out=$(PATH=$(path_without "$set" "") /bin/bash "$bootstrap" check "$set" 2>&1) || fail "$set: the check failed with every command there: $out"
done

# set command package: the rows.
while read -r set command package; do
  status=0
  out=$(PATH=$(path_without "$set" "$command") /bin/bash "$bootstrap" check "$set" 2>&1) || status=$?
  [ "$status" = 1 ] || fail "$set without $command: status $status"
  [ "$(wc -l <<<"$out")" = 1 ] || fail "$set without $command: more than one line: $out"
  [[ $out == *"command $command is missing"*"package $package"* ]] || fail "$set without $command: $out"
done <<'ROWS'
run cmake cmake
run ninja ninja-build
test Xvfb xvfb
test xdotool xdotool
test xwininfo x11-utils
test xprop x11-utils
test clang++ clang
test lintian lintian
test psql postgresql-client-15
ROWS

[ "$failures" = 0 ] || exit 1
echo "bootstrap check: passed"
