#!/usr/bin/env bash
# The built zelk as a script sees it: command-line errors, the Windows and video mode refusals and
# the DOS 6.20 mode switch on a bay, and the PC selection errors (exit 250), SAT's among them. Only ways through the
# entry that wait for no key are taken here (the bays have no drives); the run modes have their
# own checks.
# ZELK_BIN: the build directory.
set -uo pipefail
zelk=${ZELK_BIN:?ZELK_BIN is the build directory}/zelk
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
as_user=()  # a command prefix that runs zelk as another user
# run NAME EXPECTED-STATUS EXPECTED-STDOUT [ARGS...]; environment as set by the caller.
run() {
  local name=$1 status=$2 out=$3
  shift 3
  local got
  got=$("${as_user[@]}" "$zelk" "$@" </dev/null 2>"$work/stderr")
  local rc=$?
  [ "$rc" = "$status" ] || fail "$name: exit $rc, expected $status"
  [ "$got" = "$out" ] || fail "$name: printed '$got'"
}
param=$'\nParameter Error! Please input correct parameters.'
usage="usage: zelk [Q | C | S [Q | C]]; see zelk(8)"
windows="This program does not run under Windows environment."
# run_param NAME ARGS...: the parameter error on standard output and status 245 as always, and
# the one usage line on standard error.
run_param() {
  local name=$1
  shift
  run "$name" 245 "$param" "$@"
  [ "$(cat "$work/stderr")" = "$usage" ] || fail "$name: standard error '$(cat "$work/stderr")'"
}

bay() {  # bay NAME CONTENT: writes a bay file
  printf '%s\n' "$2" >"$work/$1.toml"
  echo "$work/$1.toml"
}
export ZELK_BAY
ZELK_BAY=$(bay plain $'[machine]\npace = "instant"')
for arg in X /q --help -h --version "/?"; do
  run_param "$arg" "$arg"
done
run_param "S X" S X

for al in 1 0xFF 3; do
  ZELK_BAY=$(bay "win$al" "[machine]
pace = \"instant\"
windows = $al")
  run "windows $al" 0 "$windows" --help  # refused before the arguments are looked at
  [ ! -s "$work/stderr" ] || fail "windows $al: standard error '$(cat "$work/stderr")'"
done
ZELK_BAY=$(bay win80 $'[machine]\npace = "instant"\nwindows = 0x80')
run_param "windows 80h" S X
ZELK_BAY=$(bay mode1 $'[machine]\npace = "instant"\nvideo_mode = 1')
run "video mode 1" 0 "$windows" q

for dos in 6.20 6.22 5.0; do
  ZELK_BAY=$(bay "dos$dos" "[machine]
pace = \"instant\"
dos = \"${dos/5.0/5.00}\"
video_mode = 7")
  for args in "s" "S X"; do
    rm -f "$work/trace"
    # shellcheck disable=SC2086
    ZELK_TRACE="$work/trace" "$zelk" $args </dev/null >/dev/null 2>&1
    sets=$(grep -o 'video=..' "$work/trace" 2>/dev/null | tr '\n' ' ')
    want=""
    [ "$dos" = 6.20 ] && want="video=02 video=07 "
    [ "$sets" = "$want" ] || fail "DOS $dos, args '$args': mode sets '$sets', expected '$want'"
  done
done

ZELK_BAY=$(bay wrong $'[machine]\nwindos = 1')
run "bay error" 250 ""
grep -qxF "$ZELK_BAY:2:1: unknown key \"windos\" in [machine]" "$work/stderr" || fail "bay error line: $(cat "$work/stderr")"
unset ZELK_BAY
# Without the right to port I/O the ports are refused before any is touched. Root here would
# really open this machine's ports, so root runs the check as nobody.
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
ZELK_BUS=ports run "ZELK_BUS=ports" 250 ""
as_user=()
[ "$(wc -l <"$work/stderr")" = 1 ] || fail "ZELK_BUS: one line on stderr expected"
grep -q "^zelk: ZELK_BUS=ports: .*ioperm" "$work/stderr" || fail "ZELK_BUS: $(cat "$work/stderr")"
ZELK_BUS=ports ZELK_BAY=/dev/null run "ZELK_BUS with ZELK_BAY" 250 ""
grep -q "ZELK_BUS and ZELK_BAY" "$work/stderr" || fail "ZELK_BUS with ZELK_BAY: $(cat "$work/stderr")"
# SAT devices: refused before anything is opened. Only paths that are no device of this machine.
ZELK_BUS=sat:-,$work/nothing run "ZELK_BUS=sat: a missing path" 250 ""
grep -qxF "zelk: ZELK_BUS=sat: $work/nothing: no such device" "$work/stderr" || fail "sat missing: $(cat "$work/stderr")"
: >"$work/disk.img"
ZELK_BUS=sat:$work/disk.img run "ZELK_BUS=sat: a file" 250 ""
[ "$(wc -l <"$work/stderr")" = 1 ] || fail "ZELK_BUS=sat: one line on stderr expected"
grep -q "is not a whole disk" "$work/stderr" || fail "sat file: $(cat "$work/stderr")"
ZELK_BUS=sat:$work/nothing ZELK_BAY=/dev/null run "ZELK_BUS=sat with ZELK_BAY" 250 ""
grep -q "ZELK_BUS and ZELK_BAY" "$work/stderr" || fail "ZELK_BUS=sat with ZELK_BAY: $(cat "$work/stderr")"

[ "$failures" = 0 ] && echo "entry e2e: ok"
exit $((failures > 0))
