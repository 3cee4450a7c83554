#!/usr/bin/env bash
# The simulated drives under the built zelk: a QUICK TEST in the exit-code batch mode on a bay with
# a state directory and ZELK_TRACE. Every trace line has the documented form, the channel reset
# comes first, the test's commands are there (READ VERIFY over the outer area, the seeks), and
# `zelkbay dump` shows the test log record the run wrote onto the drive, at the drive's
# reserved-area place. A second run adds a second record.
# ZELK_BIN: the build directory.
set -uo pipefail
bin=${ZELK_BIN:?ZELK_BIN is the build directory}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
cat >"$work/bay.toml" <<'BAY'
[machine]
pace = "instant"
clock = "2026-12-12 09:30:00"
state = "state"

[[drive]]
slot = 0
model = "TALVERO TN60102AY"
serial = "      TV0A12345678"
firmware = "TA2.01"
sectors = 20000000
sense_location = [0, 1, 0x10]
unreadable = [123456]
BAY
export ZELK_BAY="$work/bay.toml" ZELK_TRACE="$work/trace"
for run in 1 2; do
  "$bin/zelk" S Q </dev/null >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" -lt 250 ] || fail "run $run: exit status $rc: $(cat "$work/err")"
done

command='^t=[0-9]+ slot=[0-3] cmd=[0-9A-F]{2} fea=[0-9A-F]{2} cnt=[0-9A-F]{2} sn=[0-9A-F]{2} cl=[0-9A-F]{2} ch=[0-9A-F]{2} dh=[0-9A-F]{2} st=[0-9A-F]{2} err=[0-9A-F]{2} xfer=[0-9]+$'
other='^t=[0-9]+ (chan=[01] srst|video=[0-9A-F]{2})$'
bad=$(grep -Ev "$command|$other" "$work/trace" | head -3)
[ -z "$bad" ] || fail "trace lines not in the documented form: $bad"
head -1 "$work/trace" | grep -Eq '^t=[0-9]+ chan=0 srst$' || fail "the trace does not start with the reset: $(head -1 "$work/trace")"
verifies=$(grep -c ' cmd=40 ' "$work/trace")
seeks=$(grep -c ' cmd=70 ' "$work/trace")
[ "$verifies" -ge 2 ] && [ "$seeks" -ge 2 ] || fail "expected READ VERIFY and SEEK commands, saw $verifies and $seeks"
# LBA 123456 (01E240h) lies in the outer scan's chunk from 01E200h: ERR, Error 40h.
grep -q ' cmd=40 fea=00 cnt=00 sn=00 cl=E2 ch=01 dh=E0 st=51 err=40 xfer=0$' "$work/trace" ||
  fail "no media error in the trace for the chunk holding LBA 123456"

dump=$("$bin/zelkbay" dump "$work/bay.toml") || fail "zelkbay dump failed"
records=$(grep -o '"where": "reserved", "cl": 19, "ch": 1, "dh": 160, "sc": 0, "bytes": "5a454c4b' <<<"$dump" | wc -l)
[ "$records" = 2 ] || fail "expected two reserved-area records at 13h/01h/A0h, found $records: ${dump:0:300}"
exit $((failures > 0))
