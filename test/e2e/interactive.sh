#!/usr/bin/env bash
# The interactive mode in a real terminal (tmux at 80x25), as a user drives it with the keyboard:
# disclaimer, drive list, error boxes, the quit confirmation, a healthy drive's QUICK TEST and
# COMPREHENSIVE TEST, the one-bad-block chain with its restoration, F10 during a test, the
# no-drive warning and the closing messages.
# ZELK_BIN: the build directory. Exit 77 (skipped) without tmux.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.bash"
target=run0
wait_tenths=200  # a scan of an empty position takes its time-outs in real time
screen() { tm capture-pane -p -t "$target"; }
# The row holding the text, with its colours (SGR sequences as tmux gives them).
coloured_row() { tm capture-pane -p -e -t "$target" | grep -F -- "$1" | head -1; }
# A person reads the screen before typing: the program empties the keyboard before some prompts,
# and a screen put back by a dialog looks the same before the list is drawn again.
keys() {
  sleep 0.4
  tm send-keys -t "$target" "$@"
}

drive() {  # drive SLOT MODEL [EXTRA]
  printf '[[drive]]\nslot = %s\nmodel = "%s"\nserial = "      TV0A12345987"\nsectors = 2000000\n%s\n' "$1" "$2" "${3:-}"
}
# Realtime pace, so the terminal sees each screen; zero timing, so tests take well under a second.
{
  printf '[machine]\npace = "realtime"\n'
  drive 0 "TALVERO TK2020AT" 'timing = "zero"'
  drive 1 "ORBICON OD-2100AT" 'timing = "zero"'
  drive 2 "TALVERO TK2015AT" $'timing = "zero"\nunreadable = [1000]'
} >"$work/bay.toml"
# One drive with realistic timing: its QUICK TEST runs long enough to be interrupted.
{
  printf '[machine]\npace = "realtime"\n'
  drive 0 "TALVERO TK2020AT"
} >"$work/slow.toml"
printf '[machine]\npace = "realtime"\n' >"$work/empty.toml"

runs=0
start() {  # start BAY: zelk in a fresh 80x25 terminal; its exit status lands in $work/status
  local previous=$target
  runs=$((runs + 1))
  target=run$runs
  rm -f "$work/status"
  tm new-session -d -s "$target" -x 80 -y 25 \
    "env ZELK_BAY=$1 TERM=tmux-256color $bin/zelk; echo \$? >$work/status; sleep 60"
  [ "$runs" = 1 ] || tm kill-session -t "$previous" >/dev/null 2>&1 || true
  wait_for "Press Space key to continue, ESC to quit..."
  wait_for "Press the Space key to read the rest of this notice."
  sleep 0.5  # keys typed while the box opens are discarded
  keys -l "q"  # ignored on page 1
  sleep 0.3
  screen | grep -qF "Press Space key to continue" || fail "a key other than Space left page 1"
  keys Space
  wait_for "Agree"
  keys Tab Tab Enter  # Tab toggles the buttons: back on "Agree"
}

# --- the drive list, error boxes, Esc then No
start "$work/bay.toml"
wait_for "HDD System Configuration"
wait_for "2 TALVERO HDD(s) and 1 HDD(s) (Other Supplier)"
wait_for "Drive 0: TALVERO TK2020AT"
wait_for "Drive 1: HDD (Other Supplier)"
wait_for "Drive 3: None"
keys Down Enter
wait_for "Cannot perform test on NON-TALVERO HDD!"
keys Enter
wait_for "Drive 3: None"
keys Down Down Down Enter
wait_for "There is no HDD present!"
keys Enter
wait_for "Drive 3: None"
keys Down Escape
wait_for "Are you sure you want to quit?"
keys Tab Enter
wait_for "Scroll Item"
wait_for "Drive 3: None"
sleep 0.3
# The bar (light grey background) is back on the first line.
coloured_row "Drive 0:" | grep -q '47m' || fail "the bar is not on drive 0 after Esc and No"

# --- a healthy drive: QUICK TEST, the offer with its estimate, COMPREHENSIVE TEST, PASS B000
keys Enter
wait_for "The drive passed the QUICK TEST."
screen | grep -qE "^.{14,20}[0-9]+ +minutes\." || screen | grep -qE "[0-9] minutes\." || fail "no estimate shown"
keys Enter
wait_for "The drive passed the COMPREHENSIVE TEST."
wait_for "You can now use your TALVERO TK2020AT"
keys Enter
wait_for "PASS     B000"

# --- one bad block: D202, restored, COMPREHENSIVE refused, D010, DONE
keys Down Down Enter
wait_for "A few Bad Blocks were detected during QUICK TEST."
wait_for "Error Code  : D202"
keys Enter
wait_for "All of the Bad Blocks were successfully restored."
keys Tab Enter
wait_for "Only the QUICK TEST was performed for this HDD."
keys Enter
wait_for "DONE     D010"
screen | grep -qF "PASS     B000" || fail "drive 0 lost its result"

# --- leaving: the closing messages on a cleared screen
keys Escape
wait_for "Are you sure you want to quit?"
keys Enter
wait_for "Please remove DOS diskette from the PC and turn the power off."
screen | grep -qF "Thank you for using ZELK." || fail "no thanks"
screen | grep -qF "HDD System Configuration" && fail "the screen was not cleared"
for _ in $(seq 50); do [ -s "$work/status" ] && break; sleep 0.1; done
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"

# --- F10 during a test: No lets it go on as it was, Yes abandons it
start "$work/slow.toml"
wait_for "HDD System Configuration"
keys Enter
wait_for "Fundamental Seek Test"
before=$(screen | sed -n '7,10p')
keys F10
wait_for "Are you sure you want to quit?"
keys Tab Enter
for _ in $(seq 50); do screen | grep -qF "Are you sure" || break; sleep 0.1; done
[ "$(screen | sed -n '7,10p')" = "$before" ] || fail "the test screen changed under the confirmation"
screen | grep -qF "QUICK TEST" || fail "the test did not go on"
keys Escape 0  # the second way to type F10
wait_for "Are you sure you want to quit?"
keys Enter
wait_for "Drive 0: TALVERO TK2020AT"
screen | grep -F "Drive 0:" | grep -qF "N/A" || fail "an abandoned test left a result"

# --- no drive at all: the warning, one key, the closing messages
start "$work/empty.toml"
wait_for "No Hard Disk Drive has been identified in your system."
wait_for "Press any key to exit."
keys Space
wait_for "Thank you for using ZELK."
echo "interactive: all checks passed"
