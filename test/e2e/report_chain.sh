#!/usr/bin/env bash
# ZELK_REPORT in the interactive mode, in a real terminal (tmux at 80x25): the restore chain (a
# QUICK TEST with one bad block, restore, no COMPREHENSIVE TEST) writes the QUICK TEST's object and
# the restoration's, in that order, each valid against docs/report.schema.json.
# ZELK_BIN: the build directory; ZELK_SRC: the source tree. Exit 77 (skipped) without tmux.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.bash"
src=${ZELK_SRC:?ZELK_SRC is the source tree}
target=chain
wait_tenths=200  # the scan of the empty positions takes its time-outs in real time
keys() {
  sleep 0.4  # a person reads the screen before typing; the program empties the keyboard before some prompts
  tm send-keys -t "$target" "$@"
}
printf '[machine]\npace = "realtime"\n[[drive]]\nslot = 0\nmodel = "TALVERO TK2020AT"\nserial = "      TV0A12345987"\nsectors = 2000000\ntiming = "zero"\nunreadable = [1000]\n' >"$work/bay.toml"
tm new-session -d -s "$target" -x 80 -y 25 \
  "env ZELK_BAY=$work/bay.toml ZELK_REPORT=$work/r.jsonl TERM=tmux-256color $bin/zelk; echo \$? >$work/status; sleep 60"
wait_for "Press Space key to continue, ESC to quit..."
sleep 0.5  # keys typed while the box opens are discarded
keys Space
wait_for "Agree"
keys Enter
wait_for "Drive 0: TALVERO TK2020AT"
keys Enter
wait_for "A few Bad Blocks were detected during QUICK TEST."
keys Enter
wait_for "All of the Bad Blocks were successfully restored."
keys Tab Enter
wait_for "Only the QUICK TEST was performed for this HDD."
keys Enter
wait_for "DONE     D010"
keys Escape
wait_for "Are you sure you want to quit?"
keys Enter
for _ in $(seq 100); do
  [ -s "$work/status" ] && break
  sleep 0.1
done
[ "$(cat "$work/status" 2>/dev/null)" = 0 ] || fail "zelk did not end with status 0"

count=$(python3 "$(dirname "$0")/lib/validate_report.py" "$src/docs/report.schema.json" "$work/r.jsonl") ||
  fail "schema: $count"
[ "$count" = 2 ] || fail "expected two objects, got $count"
python3 - "$work/r.jsonl" <<'PY' || fail "objects: $(cat "$work/r.jsonl")"
import json, sys
quick, restoration = (json.loads(line) for line in open(sys.argv[1]))
assert quick["mode"] == "interactive" and quick["arguments"] == []
assert (quick["test"], quick["code"]["code"], quick["verdict"]) == ("QUICK TEST", "D202", "WARNING")
assert [(b["lba"], b["restored"]) for b in quick["bad_blocks"]] == [(1000, False)]
assert (restoration["test"], restoration["code"]["code"], restoration["verdict"]) == ("RESTORATION", "D010", "DONE")
assert [(b["lba"], b["restored"]) for b in restoration["bad_blocks"]] == [(1000, True)]
assert quick["record"]["saved"] and restoration["record"]["saved"]
assert quick["record"]["bytes"] != restoration["record"]["bytes"]
PY
