#!/usr/bin/env bash
# zelk under the terminal types people meet (tmux at 80x25 with TERM set to each): the title box
# and the disclaimer whole, and no terminfo padding ($<..>) shown as text. With TERM=dumb, one
# line on standard error says what zelk does instead, and zelk goes on reading keys from standard
# input. The terminfo entries come from ncurses-base (scripts/setup).
# ZELK_BIN: the build directory. Exit 77 (skipped) without tmux.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.bash"
"$bin/zelkbay" default | sed 's/^pace = .*/pace = "instant"/' >"$work/bay.toml"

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
echo "terminal types e2e: ok"
