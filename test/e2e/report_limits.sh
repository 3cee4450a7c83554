#!/usr/bin/env bash
# ZELK_REPORT at its limits, under the built zelk: a report that cannot grow (a file-size limit of
# 64 KiB, which the kernel enforces as a full disk is: what still fits, then an error) keeps only
# whole lines over 24 runs; a FIFO whose reader never reads and a report locked by another process
# each cost a run a bounded wait, one line on standard error and nothing of its exit status; a FIFO
# that nobody has open for reading is refused with 250.
# ZELK_BIN: the build directory; ZELK_SRC: the source tree.
set -uo pipefail
bin=${ZELK_BIN:?ZELK_BIN is the build directory}
src=${ZELK_SRC:?ZELK_SRC is the source tree}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
python3 -c 'import jsonschema' || { echo "FAIL: python3-jsonschema is missing (scripts/setup installs it)" >&2; exit 1; }

# One bad block that only the COMPREHENSIVE TEST reaches: `zelk S C` exits 1, a status of its own.
cat >"$work/bay.toml" <<'BAY'
[machine]
pace = "instant"

[[drive]]
slot = 0
model = "TALVERO TN60102AY"
serial = "TV0A12345678"
sectors = 20000000
sense_location = [0, 1, 0x10]
unreadable = [10000000]
BAY
run() {  # REPORT ERR: zelk S C on the bay, at most a minute; prints its exit status
  ZELK_BAY="$work/bay.toml" ZELK_REPORT="$1" timeout 60 "$bin/zelk" S C </dev/null >/dev/null 2>"$2" 3<&- 4<&-
  echo $?
}
# The run's own status and at most one line on standard error, which names the report when present.
check_run() {  # WHAT STATUS ERR
  [ "$2" = 1 ] || fail "$1: exit status $2, expected the run's own 1: $(cat "$3")"
  [ "$(wc -l <"$3")" -le 1 ] || fail "$1: more than one line on standard error: $(cat "$3")"
}

# --- a report that cannot grow past 64 KiB: 24 runs, two objects each, about 9 KB a run
(
  trap '' XFSZ
  ulimit -f 64
  for i in $(seq 24); do
    status=$(run "$work/full.jsonl" "$work/err$i")
    check_run "full report, run $i" "$status" "$work/err$i"
    [ ! -s "$work/err$i" ] || grep -q "^zelk: ZELK_REPORT=$work/full.jsonl: .* could not be kept: File too large$" \
      "$work/err$i" || fail "full report, run $i: $(cat "$work/err$i")"
  done
  exit $((failures > 0))
) || failures=$((failures + 1))
size=$(stat -c %s "$work/full.jsonl")
[ "$size" -le 65536 ] && [ "$size" -gt 32768 ] || fail "full report: $size bytes"
grep -q "could not be kept" "$work"/err* || fail "full report: no run was told its lines were lost"
count=$(python3 "$(dirname "$0")/lib/validate_report.py" "$src/docs/report.schema.json" "$work/full.jsonl") ||
  fail "full report: $count"
"$bin/zelkbay" report "$work/full.jsonl" >"$work/summary" 2>"$work/err" || fail "zelkbay report: $(cat "$work/err")"
[ "$(wc -l <"$work/summary")" = "$count" ] || fail "zelkbay report: $(wc -l <"$work/summary") lines, $count objects"
rm -f "$work"/err*

# --- a FIFO whose reader never reads (this shell holds it open on fd 3): the pipe fills, then each
# run waits a few seconds at most for it
mkfifo "$work/fifo"
exec 3<>"$work/fifo"
lost=0
for i in $(seq 8); do
  status=$(run "$work/fifo" "$work/err")
  check_run "FIFO, run $i" "$status" "$work/err"
  if [ -s "$work/err" ]; then
    lost=$((lost + 1))
    grep -Eq "^zelk: ZELK_REPORT=$work/fifo: (a test's line|2 tests' lines) could not be kept: no process took it within 3 seconds$" \
      "$work/err" || fail "FIFO, run $i: $(cat "$work/err")"
  fi
done
exec 3<&-
[ "$lost" -gt 0 ] || fail "FIFO: the pipe never filled"

# --- nobody has the FIFO open for reading: refused at the start
status=$(run "$work/fifo" "$work/err")
[ "$status" = 250 ] || fail "FIFO without a reader: exit status $status, expected 250"
grep -q "^zelk: ZELK_REPORT=$work/fifo: cannot be opened for appending: no process had the FIFO open for reading within 3 seconds$" \
  "$work/err" || fail "FIFO without a reader: $(cat "$work/err")"

# --- another process holds the report's lock (this shell, on fd 4): nothing is written
printf '{}\n' >"$work/locked.jsonl"
exec 4>>"$work/locked.jsonl"
flock 4
status=$(run "$work/locked.jsonl" "$work/err")
check_run "locked report" "$status" "$work/err"
grep -q "^zelk: ZELK_REPORT=$work/locked.jsonl: 2 tests' lines could not be kept: another process held the file's lock for 3 seconds$" \
  "$work/err" || fail "locked report: $(cat "$work/err")"
exec 4>&-
[ "$(cat "$work/locked.jsonl")" = "{}" ] || fail "locked report: written to"

exit $((failures > 0))
