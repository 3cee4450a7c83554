#!/bin/bash
# zelkbay: the default bay checks clean, a bad bay gives its one line and exit 250, usage exit 2.
set -u
bay="$ZELK_BIN/zelkbay"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$bay" default >"$dir/default.toml" || fail "default"
grep -q '^pace = "realtime"' "$dir/default.toml" || fail "default bay pace"
out=$("$bay" check "$dir/default.toml" 2>&1); rc=$?
[ $rc -eq 0 ] && [ -z "$out" ] || fail "check default: rc=$rc out=$out"

printf '[machine]\npace = "instant"\n\n[[drive]]\nslot = 0\nmodel = "M"\nsectors = 0\n' >"$dir/bad.toml"
"$bay" check "$dir/bad.toml" >"$dir/out" 2>"$dir/err"; rc=$?
[ $rc -eq 250 ] || fail "check bad: rc=$rc"
[ ! -s "$dir/out" ] || fail "check bad wrote to stdout"
[ "$(cat "$dir/err")" = "$dir/bad.toml:7:11: \"sectors\" must be 1 .. 268435455" ] || fail "message: $(cat "$dir/err")"
[ "$(wc -l <"$dir/err")" -eq 1 ] || fail "more than one line"

"$bay" dump "$dir/bad.toml" >/dev/null 2>&1; rc=$?
[ $rc -eq 250 ] || fail "dump bad: rc=$rc"
"$bay" dump "$dir/default.toml" >"$dir/dump" || fail "dump default"
grep -q '"drives"' "$dir/dump" || fail "dump: $(cat "$dir/dump")"

"$bay" models >"$dir/models" || fail "models"
[ "$(wc -l <"$dir/models")" -eq 67 ] || fail "models: $(wc -l <"$dir/models") rows"
grep -Eq '^row=0 family=0C26 length=20 pattern=TALVERO ' "$dir/models" || fail "models row 0: $(head -1 "$dir/models")"

for args in "" "check" "bogus" "default extra" "check a b"; do
    # shellcheck disable=SC2086
    "$bay" $args >/dev/null 2>"$dir/err"; rc=$?
    [ $rc -eq 2 ] || fail "usage '$args': rc=$rc"
    grep -q '^usage: zelkbay' "$dir/err" || fail "usage text"
done
echo ok
