#!/usr/bin/env bash
# The terminal keeps up with the program's screen while zelk waits on a drive, a time-out or an
# empty position (tmux at 80x25, realtime pace): the QUICK TEST screen and the title bar while a
# drive's WRITE BUFFER hangs (interactive and `zelk S Q`), the title while `zelk S` and `zelk Q`
# wait on an empty position 0, and the scan's bar moving while positions 1..3 are waited on.
# ZELK_BIN: the build directory. Exit 77 (skipped) without tmux.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.bash"
drive0='[[drive]]\nslot = 0\nmodel = "TALVERO TK2020AT"\nserial = "      TV0A12345987"\nsectors = 2000000\ntiming = "zero"\n'
printf "[machine]\npace = \"realtime\"\n\n$drive0"'hang = ["E8"]\n' >"$work/hang.toml"  # two minutes of time-outs
printf "[machine]\npace = \"realtime\"\n\n$drive0" >"$work/one.toml"
printf '[machine]\npace = "realtime"\n' >"$work/empty.toml"  # each empty position: about 2 s
title="(C) 1998-2004 TALVERO CORPORATION.  All rights reserved."
now_ms() { date +%s%3N; }
run() {  # NAME BAY ARGS: zelk in a fresh shell
  target=$1
  new_shell "$1" 80 25
  tm send-keys -t "$target" "ZELK_BAY=$2 $bin/zelk $3; echo ZELK-EXIT=\$?" Enter
}
# Types KEY until TEXT shows (a key typed while a box still opens is dropped, as on the PC).
press_until() {  # KEY TEXT
  for _ in 1 2 3 4 5; do
    tm send-keys -t "$target" "$1"
    wait_tenths=20 wait_for_quietly "$2" && return 0
  done
  fail "'$1' never led to '$2'"
}
wait_for_quietly() {
  for _ in $(seq "$wait_tenths"); do
    tm capture-pane -p -t "$target" | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
still_running() { ! tm capture-pane -p -t "$target" | grep -q "ZELK-EXIT="; }

# zelk S Q, WRITE BUFFER hangs: the title bar and the QUICK TEST screen while the drive is busy.
run sq "$work/hang.toml" "S Q"
wait_for "$title"
wait_for "QUICK TEST"
still_running || fail "S Q: ended instead of waiting on the drive"
kill -TERM "$(child_pid zelk)"
wait_for "ZELK-EXIT=143"

# Interactive, Enter on the same drive: the QUICK TEST screen while the drive hangs.
run enter "$work/hang.toml" ""
wait_for "Press the Space key to read the rest of this notice."
press_until Space "Agree"
press_until Enter "Identifying HDDs connected to your system"
wait_tenths=200 wait_for "Drive 0: TALVERO TK2020AT"  # positions 1..3 empty: about 6 s
press_until Enter "The following tests are being performed on the drive."
kill -TERM "$(child_pid zelk)"
wait_for "ZELK-EXIT=143"

# No drive at position 0: the title shows at once, seconds before the wait on it ends.
for mode in S Q; do
  run "empty$mode" "$work/empty.toml" "$mode"
  wait_for "$title"
  shown=$(now_ms)
  if [ "$mode" = S ]; then
    wait_for "ZELK-EXIT=240"
  else
    wait_for "No Hard Disk Drive has been identified in your system."
  fi
  (($(now_ms) - shown >= 2000)) || fail "$mode: the title came only at the end of the wait"
done
tm send-keys -t "$target" Enter
wait_for "ZELK-EXIT=0"

# The scan with positions 1..3 empty: a quarter of the bar more for each position done, shown
# while the next one is waited on (40 cells from column 20; "0%" before, "100%" after).
run scan "$work/one.toml" ""
wait_for "Press the Space key to read the rest of this notice."
press_until Space "Agree"
press_until Enter "Identifying HDDs connected to your system"
for filled in 10 20 30; do
  bar="0% $(printf "%${filled}s")$(printf '▒%.0s' $(seq $((40 - filled)))) 100%"
  wait_for "$bar"
done
wait_for "Drive 0: TALVERO TK2020AT"
echo "screen in waits e2e: ok"
