#!/usr/bin/env bash
# ZELK_REPORT under the built zelk. `zelk S C` on a drive with one bad block that only the
# COMPREHENSIVE TEST reaches writes two objects, valid against docs/report.schema.json, whose codes,
# exit status, bad block, times and record bytes are what `zelkbay dump` and ZELK_TRACE show for
# the same run; a second run appends; `zelkbay report` prints one line per object; a report file
# that cannot be opened is refused with 250; a run killed with SIGKILL during its second test keeps
# the first test's whole object.
# ZELK_BIN: the build directory; ZELK_SRC: the source tree.
set -uo pipefail
bin=${ZELK_BIN:?ZELK_BIN is the build directory}
src=${ZELK_SRC:?ZELK_SRC is the source tree}
work=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
python3 -c 'import jsonschema' || { echo "FAIL: python3-jsonschema is missing (scripts/setup installs it)" >&2; exit 1; }
# Every line of the report is one object valid against the schema; prints the count.
validate() {  # REPORT
  python3 "$(dirname "$0")/lib/validate_report.py" "$src/docs/report.schema.json" "$1"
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
unreadable = [10000000]
BAY

# --- S C: two objects, the same facts as the drive's state and the trace
ZELK_BAY="$work/bay.toml" ZELK_TRACE="$work/trace" ZELK_REPORT="$work/r.jsonl" "$bin/zelk" S C </dev/null >/dev/null 2>"$work/err"
rc=$?
[ "$rc" = 1 ] || fail "zelk S C: exit status $rc, expected 1 (bad blocks): $(cat "$work/err")"
count=$(validate "$work/r.jsonl") || fail "schema: $count"
[ "$count" = 2 ] || fail "expected two objects, got $count"
"$bin/zelkbay" dump "$work/bay.toml" >"$work/dump.json" || fail "zelkbay dump failed"
python3 - "$work/r.jsonl" "$work/dump.json" "$work/trace" "$rc" <<'PY' || fail "the report differs from the run"
import datetime, json, re, sys
objects = [json.loads(line) for line in open(sys.argv[1])]
logs = json.load(open(sys.argv[2]))["drives"][0]["test_logs"]
trace = open(sys.argv[3]).read().splitlines()
rc = int(sys.argv[4])
problems = []
def check(ok, what):
    if not ok: problems.append(what)

quick, comp = objects
check([o["test"] for o in objects] == ["QUICK TEST", "COMPREHENSIVE TEST"], "tests in order")
check(quick["exit_status"] is None and comp["exit_status"] == rc, "exit status on the last object only")
check(comp["code"]["detail"] == rc and comp["code"]["text"].startswith("B101"), "the code gives the status")
check(quick["verdict"] == "PASS" and comp["verdict"] == "FAIL", "verdicts")
check(quick["pc"].startswith("simulated /") and quick["pc"].endswith("/bay.toml"), "pc names the bay file")
check(quick["mode"] == "exit-code" and quick["arguments"] == ["S", "C"], "mode and arguments")

# Each object's record is the record the drive keeps, at the same place.
check(len(logs) == 2, "two records on the drive")
for o, log in zip(objects, logs):
    r = o["record"]
    check(r["saved"] and r["where"] == "reserved-area" and log["where"] == "reserved", "record place")
    a = r["address"]
    check((a["cylinder_low"], a["cylinder_high"], a["device_head"], a["sector_count"]) ==
          (log["cl"], log["ch"], log["dh"], log["sc"]), "record address")
    check(r["bytes"] == log["bytes"], f"{o['test']}: record bytes differ from zelkbay dump")
    # The times are the record's: seven h/m/s triples behind the 4-byte identification.
    body = bytes.fromhex(log["bytes"])[4:]
    triples = ["%02d:%02d:%02d" % tuple(body[79 + 3 * i:82 + 3 * i]) for i in range(7)]
    first = 0 if o["test"] == "QUICK TEST" else 3
    t = o["times"]
    check([t["start"], t["end"], t["elapsed"]] == triples[first:first + 3], f"{o['test']}: times {t} vs {triples}")
    bcd = lambda b: (b >> 4) * 10 + (b & 15)
    month, day, century, year, h, m, s = (bcd(b) for b in body[100:107])
    check(r["logged_at"] == "%02d%02d-%02d-%02d %02d:%02d:%02d" % (century, year, month, day, h, m, s), "logged_at")
    check(int(body[73:75].hex(), 16) == int(o["code"]["code"], 16), "the record's code")

# The trace: the record write (FDh) at the time logged; the failing READ VERIFY is the bad block's.
start = datetime.datetime(2026, 12, 12, 9, 30, 0)
writes = [int(l.split()[0][2:]) for l in trace if " cmd=FD " in l]
check(len(writes) == 2, "two record writes in the trace")
for o, us in zip(objects, writes):
    logged = datetime.datetime.strptime(o["record"]["logged_at"], "%Y-%m-%d %H:%M:%S")
    check(0 <= (start + datetime.timedelta(microseconds=us) - logged).total_seconds() < 2, "logged_at vs trace")
check(quick["bad_blocks"] == [], "the QUICK TEST found nothing")
(block,) = comp["bad_blocks"]
check(block["lba"] == 10000000 and block["step"] == 7 and not block["restored"], "the bad block")
c, s = block["command_registers"], block["status_registers"]
line = "cmd=%02X fea=%02X cnt=%02X sn=%02X cl=%02X ch=%02X dh=%02X st=%02X err=%02X" % (
    c["command"], c["features"], c["sector_count"], c["sector_number"], c["cylinder_low"], c["cylinder_high"],
    c["device_head"], s["status"], s["error"])
check(any(line in l for l in trace), f"no trace line '{line}'")
check(all(step["outcome"] == "passed" for step in quick["steps"] + comp["steps"]), "steps")
if problems:
    sys.exit("\n".join(problems))
PY

# --- a second run appends; zelkbay report: one line per object
ZELK_BAY="$work/bay.toml" ZELK_REPORT="$work/r.jsonl" "$bin/zelk" S Q </dev/null >/dev/null 2>&1
head -2 "$work/r.jsonl" >"$work/first-two"
count=$(validate "$work/r.jsonl") || fail "schema after the second run: $count"
[ "$count" = 3 ] || fail "the second run did not append: $count objects"
"$bin/zelkbay" report "$work/r.jsonl" >"$work/summary" || fail "zelkbay report failed"
[ "$(wc -l <"$work/summary")" = 3 ] || fail "zelkbay report: $(cat "$work/summary")"
grep -Eq '^2026-12-12 [0-9:]{8}  drive 0  TALVERO TN60102AY  TV0A12345678  COMPREHENSIVE TEST  B101..  FAIL +bad blocks: 10000000$' \
  "$work/summary" || fail "zelkbay report line: $(sed -n 2p "$work/summary")"

# --- a report file that cannot be opened: 250 and one line, before anything runs
for bad in "$work/no-such-folder/r.jsonl" "$work"; do
  ZELK_BAY="$work/bay.toml" ZELK_REPORT="$bad" "$bin/zelk" S Q </dev/null >/dev/null 2>"$work/err"
  rc=$?
  [ "$rc" = 250 ] || fail "ZELK_REPORT=$bad: exit status $rc, expected 250"
  [ "$(wc -l <"$work/err")" = 1 ] && grep -q "^zelk: ZELK_REPORT=$bad: " "$work/err" || fail "ZELK_REPORT=$bad: $(cat "$work/err")"
done

# --- SIGKILL during the COMPREHENSIVE TEST: the QUICK TEST's object is whole. Real-time pace and
# zero timing: the QUICK TEST takes well under a second, the scan of the large drive several.
printf '[machine]\npace = "realtime"\n[[drive]]\nslot = 0\nmodel = "TALVERO TN60102AY"\nsectors = 268435455\ntiming = "zero"\n' >"$work/large.toml"
ZELK_BAY="$work/large.toml" ZELK_REPORT="$work/killed.jsonl" "$bin/zelk" S C </dev/null >/dev/null 2>&1 &
pid=$!
for _ in $(seq 300); do
  [ -s "$work/killed.jsonl" ] && break
  sleep 0.1
done
kill -9 "$pid"
wait "$pid" 2>/dev/null
rc=$?
pid=
[ "$rc" = 137 ] || fail "the run ended by itself before the kill (status $rc)"
count=$(validate "$work/killed.jsonl") || fail "killed run: $count"
[ "$count" = 1 ] || fail "killed run: $count objects"
grep -q '"test":"QUICK TEST"' "$work/killed.jsonl" || fail "killed run: $(cat "$work/killed.jsonl")"

exit $((failures > 0))
