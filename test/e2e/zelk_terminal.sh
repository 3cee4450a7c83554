#!/usr/bin/env bash
# zelk itself in a real terminal (tmux at 80x25) on the built-in drives at full speed: the
# disclaimer's frame and colours, the configuration screen reached with the keys, the closing
# messages on the shell's screen after quitting, and the terminal given back after SIGTERM.
# ZELK_BIN: the build directory. Exit 77 (skipped) without tmux.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.bash"
"$bin/zelkbay" default | sed 's/^pace = .*/pace = "instant"/' >"$work/bay.toml"
run_zelk="ZELK_BAY=$work/bay.toml $bin/zelk; echo ZELK-EXIT=\$?"

target=main
new_shell main 80 25
tm send-keys -t "$target" "$run_zelk" Enter
wait_for "D I S C L A I M E R"
screen=$(tm capture-pane -p -t "$target")
grep -qE '^ *▒+╔═+ D I S C L A I M E R ═+╗' <<<"$screen" || fail "disclaimer frame"
colours=$(tm capture-pane -e -p -t "$target")
grep -qE $'\e\\[[0-9;]*m▒' <<<"$colours" || fail "no colours on the work area"

tm send-keys -t "$target" Space
wait_for "Agree"
tm send-keys -t "$target" Enter
wait_for "HDD System Configuration"
wait_for "Drive 0: TALVERO"
tm send-keys -t "$target" Escape
wait_for "Are you sure you want to quit?"
tm send-keys -t "$target" Enter
wait_for "ZELK-EXIT=0"
screen=$(tm capture-pane -p -t "$target")
grep -qxF "Thank you for using ZELK." <<<"$screen" || fail "closing message not on the shell's screen"
grep -qxF "Please remove DOS diskette from the PC and turn the power off." <<<"$screen" || fail "second closing line"
expect_terminal_restored "normal end"

tm send-keys -t "$target" "$run_zelk" Enter
wait_for "D I S C L A I M E R"
pid=$(child_pid zelk)
[ -n "$pid" ] || fail "zelk process not found"
kill -TERM "$pid"
wait_for "ZELK-EXIT=143"
expect_terminal_restored "SIGTERM"
echo "zelk terminal e2e: ok"
