#!/usr/bin/env bash
# zelk under the terminal types people meet (tmux at 80x25 with TERM set to each): the title box
# and the disclaimer whole, and no terminfo padding ($<..>) shown as text. Every way out leaves
# nothing of ZELK's screens, with or without an alternate screen (linux and the VTs have none):
# Esc on the disclaimer ends with "Thank you for using ZELK." whole at the left margin; Ctrl-C,
# SIGTERM and SIGHUP in the middle of a QUICK TEST and the end of the exit-code mode give back a
# clean terminal. With
# TERM=dumb, one line on standard error says what zelk does instead, and zelk goes on reading keys
# from standard input. The terminfo entries come from ncurses-base (scripts/setup).
# ZELK_BIN: the build directory. Exit 77 (skipped) without tmux.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.bash"
"$bin/zelkbay" default | sed 's/^pace = .*/pace = "instant"/' >"$work/bay.toml"
"$bin/zelkbay" default >"$work/realtime.toml"  # a QUICK TEST long enough to interrupt

target=dumb
new_shell dumb 80 25
tm send-keys -t "$target" "TERM=dumb ZELK_BAY=$work/bay.toml $bin/zelk; echo ZELK-EXIT=\$?" Enter
wait_for 'zelk: the terminal type "dumb" cannot move the cursor'
tm send-keys -t "$target" C-d  # standard input ends while zelk waits for a key
wait_for "ZELK-EXIT=251"
[ "$(tm capture-pane -p -t "$target" | grep -c 'cannot move the cursor')" = 1 ] || fail "dumb: not one line"

for type in xterm-256color screen linux vt220 vt100 vt102; do
  target=$type
  tm new-session -d -s "$target" -x 80 -y 25 \
    "env -i PATH=$PATH TERM=$type ZELK_BAY=$work/bay.toml $bin/zelk; sleep 60"
  wait_for "Press the Space key to read the rest of this notice."
  screen=$(tm capture-pane -p -t "$target")
  grep -qE '^▒{8}┌─{61}┐▒+$' <<<"$screen" || fail "$type: title box top line"
  grep -qE '^▒{8}│  \(C\) 1998-2004 TALVERO CORPORATION\.  All rights reserved\.   │' <<<"$screen" ||
    fail "$type: title box"
  grep -qE '^▒{4}╔═+ D I S C L A I M E R ═+╗' <<<"$screen" || fail "$type: disclaimer frame"
  ! grep -qF '$<' <<<"$screen" || fail "$type: padding shown as text"
  tm kill-session -t "$target"
done

# Anything of ZELK's screens: the shade and frame characters, or the texts of the title, the
# disclaimer and the test screen.
zelk_screen='[▒│─┌┐└┘║═╔╗╚╝]|TALVERO|D I S C L A I M E R|Press Space|QUICK TEST|F10 Abort'
expect_clean() {  # WHAT
  ! tm capture-pane -p -t "$target" | grep -qE "$zelk_screen" || fail "$1: something of ZELK's screens is left"
}
# Waits until zelk has ended and the shell's prompt is back at the start of a line.
wait_for_prompt() {
  for _ in $(seq "${wait_tenths:-100}"); do
    [ -z "$(child_pid zelk)" ] && tm capture-pane -p -t "$target" | grep -q '^READY>' && return 0
    sleep 0.1
  done
  fail "waited for the shell's prompt"
}
for type in linux vt100 vt102 vt220 xterm-256color; do
  target=end-$type
  new_shell "$target" 80 25
  tm send-keys -t "$target" "PS1=READY'> '" Enter
  run="TERM=$type ZELK_BAY=$work"
  # Esc on the disclaimer: the closing lines, whole, on a terminal without ZELK's screens.
  tm send-keys -t "$target" "$run/bay.toml $bin/zelk; echo ZELK-EXIT=\$?" Enter
  wait_for "Press the Space key to read the rest of this notice."
  tm send-keys -t "$target" Escape
  wait_for "ZELK-EXIT=0"
  screen=$(tm capture-pane -p -t "$target")
  grep -qx 'Thank you for using ZELK\.' <<<"$screen" || fail "$type: the first closing line is not whole at the left margin"
  grep -qx 'Please remove DOS diskette from the PC and turn the power off\.' <<<"$screen" ||
    fail "$type: the second closing line is not whole at the left margin"
  expect_clean "$type, Esc on the disclaimer"
  # Ctrl-C (the shell drops the rest of the line), SIGTERM and SIGHUP in the middle of a QUICK TEST.
  for end in C-c TERM HUP; do
    tm send-keys -t "$target" "clear; $run/realtime.toml $bin/zelk Q; echo ZELK-EXIT=\$?" Enter
    wait_for "F10 Abort Current Test"
    if [ "$end" = C-c ]; then
      tm send-keys -t "$target" C-c
    else
      pid=$(child_pid zelk)
      [ -n "$pid" ] || fail "$type: zelk not found"
      kill -s "$end" "$pid"
    fi
    wait_for_prompt
    expect_clean "$type, $end during a QUICK TEST"
  done
  # The exit-code mode ends on a cleared screen.
  tm send-keys -t "$target" "clear; $run/bay.toml $bin/zelk S; echo ZELK-EXIT=\$?" Enter
  wait_for "ZELK-EXIT=0"
  expect_clean "$type, the exit-code mode"
  tm kill-session -t "$target"
done
echo "terminal types e2e: ok"
