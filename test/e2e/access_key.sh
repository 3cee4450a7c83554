#!/usr/bin/env bash
# ZELK_ACCESS_KEY as the built zelk reads it: ten hexadecimal digits are taken silently; anything
# else keeps the built-in key and says so once on standard error, without the value, before any
# screen. The command line "X" ends the run at once (parameter error, whose usage line follows on
# standard error), after that check.
# ZELK_BIN: the build directory.
set -uo pipefail
zelk=${ZELK_BIN:?ZELK_BIN is the build directory}/zelk
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[machine]\npace = "instant"\n' >"$work/bay.toml"
export ZELK_BAY="$work/bay.toml"
failures=0
notice="zelk: ZELK_ACCESS_KEY is not 10 hexadecimal digits; using the built-in access key"
usage="usage: zelk [Q | C | S [Q | C]]; see zelk(8)"
for key in 4B7E19C352 0102a0fffe ""; do
  ZELK_ACCESS_KEY=$key "$zelk" X </dev/null >/dev/null 2>"$work/err"
  if [ "$(cat "$work/err")" != "$usage" ]; then
    echo "FAIL: key $key: $(cat "$work/err")" >&2
    failures=$((failures + 1))
  fi
done
for key in 4B7E19C35 4B7E19C3520 4B7E19C35G "secret-value"; do
  ZELK_ACCESS_KEY=$key "$zelk" X </dev/null >/dev/null 2>"$work/err"
  if [ "$(cat "$work/err")" != "$notice"$'\n'"$usage" ]; then
    echo "FAIL: key '$key': stderr '$(cat "$work/err")'" >&2
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
