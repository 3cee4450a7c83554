#!/usr/bin/env bash
# The disclaimer in a real terminal (tmux at 80x25): page 1 takes only Space (and Esc), page 2
# starts on "Agree", Tab moves the selection (the selected label in yellow), Enter on "Agree" goes
# on to the drive list and Enter on "Quit" ends the program.
# ZELK_BIN: the build directory. Exit 77 (skipped) without tmux.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.bash"
shows() { tm capture-pane -p -t "$target" | grep -qF -- "$1"; }
# The colours in force at the first LABEL of the button row (row 21): "fg bg" as SGR numbers.
colours_at() {
  local prefix fg=39 bg=49 code
  prefix=$(tm capture-pane -e -p -t "$target" -S 20 -E 20)
  prefix=${prefix%%"$1"*}
  for code in $(grep -oE $'\e\\[[0-9;]*m' <<<"$prefix" | tr -d '\033[m' | tr ';' ' '); do
    case $code in
      3[0-7] | 9[0-7] | 39) fg=$code ;;
      4[0-7] | 10[0-7] | 49) bg=$code ;;
      0) fg=39 bg=49 ;;
    esac
  done
  echo "$fg $bg"
}
label_is() {  # label, expected "fg bg"; waits up to about 10 s for the screen to show it
  local got
  for _ in $(seq 100); do
    got=$(colours_at "$1")
    [ "$got" = "$2" ] && return 0
    sleep 0.1
  done
  fail "'$1' in colours '$got', expected '$2'"
}

cat >"$work/bay.toml" <<'BAY'
[machine]
pace = "instant"
clock = "2026-12-12 09:30:00"

[[drive]]
slot = 0
model = "TALVERO TK2020AT-00A"
serial = "         Y1234567987"
firmware = "AB123C"
sectors = 2000000
timing = "zero"
BAY

start() {
  target=$1
  tm new-session -d -s "$1" -x 80 -y 25 "env -i PATH=$PATH HOME=$work TERM=tmux-256color bash --norc --noprofile"
  tm send-keys -t "$target" "stty sane; clear; ZELK_BAY=$work/bay.toml $bin/zelk; echo ZELK-EXIT=\$?" Enter
  wait_for "D I S C L A I M E R"
  wait_for "Press Space key to continue"
}

# --- Page 1 ignores Enter, Tab, the arrows and letters; Space shows page 2 with "Agree" selected.
start agree
tm send-keys -t "$target" Enter Tab Left Right x
sleep 0.5  # time to act on them, had they counted
shows "Please read this notice" || fail "page 1 left on a key other than Space"
shows "Agree" && fail "page 2 shown without Space"
tm send-keys -t "$target" Space
wait_for "ENTER OK  TAB Toggle  ESC Quit..."
# Selected: yellow on green (2Eh); not selected: black on green (20h).
label_is Agree "93 42"
label_is Quit "30 42"
tm send-keys -t "$target" Tab
label_is Agree "30 42"
label_is Quit "93 42"
tm send-keys -t "$target" Tab
label_is Agree "93 42"
tm send-keys -t "$target" Enter
wait_for "HDD System Configuration"
tm send-keys -t "$target" Escape
wait_for "Are you sure you want to quit?"
tm send-keys -t "$target" Enter
wait_for "ZELK-EXIT=0"

# --- Tab then Enter chooses "Quit": the program ends without the drive list.
start quit
tm send-keys -t "$target" Space
wait_for "ENTER OK  TAB Toggle  ESC Quit..."
tm send-keys -t "$target" Tab Enter
wait_for "ZELK-EXIT="
shows "HDD System Configuration" && fail "drive list shown after Quit"
echo "disclaimer: ok"
