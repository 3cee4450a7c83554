#!/usr/bin/env bash
# The terminal front end in a real terminal (tmux at 80x25): glyphs and colours of a screen drawn
# through the console, the keys of the PC keyboard (F10 also as Esc 0), the terminal given back
# after SIGTERM, Ctrl-C, SIGHUP and a crash, the size notice at 80x24 until the window is
# enlarged, and the notice wrapped whole at 40x10.
# ZELK_BIN: the build directory. Exit 77 (skipped) without tmux.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.bash"
demo="ZELK_TERMINAL_DEMO=1 $bin/zelk_tests --gtest_filter=TerminalDemo.* --gtest_brief=1"

# --- 80x25: glyphs, colours, keys, SIGTERM
target=main
new_shell main 80 25
tm send-keys -t "$target" "stty sane; $demo; echo DEMO-EXIT=\$?" Enter
wait_for "ZELK TERMINAL CHECK"
screen=$(tm capture-pane -p -t "$target")
for glyph in "╔════╗" "║↑↓▄▀║" "╚════╝" "▒▒▒▒" "BLINK" "FAIL"; do
  grep -qF -- "$glyph" <<<"$screen" || fail "glyphs '$glyph' not shown"
done
sed -n 25p <<<"$screen" | grep -qE '^ {79}█$' || fail "bottom-right cell not drawn"
colours=$(tm capture-pane -e -p -t "$target")
# The attribute escapes right before TEXT set every one of the SGR CODES.
expect_sgr() {
  local text=$1; shift
  local run
  run=$(grep -oE $'(\e\\[[0-9;]*m)+'"$text" <<<"$colours" | head -1)
  [ -n "$run" ] || fail "no attributes before '$text'"
  for code in "$@"; do
    grep -qE $'\e\\[([0-9]+;)*'"$code"'[;m]' <<<"$run" || fail "'$text' lacks SGR $code"
  done
}
expect_sgr " ZELK TERMINAL CHECK" 97 44  # 1Fh: white on blue
expect_sgr "▒" 94 47                     # 79h: light blue on light grey
expect_sgr "BLINK" 5 93 44               # 9Eh: yellow on blue, blinking
expect_sgr "FAIL" 93 41                  # 4Eh: yellow on red
expect_sgr "╔" 93 44                     # 1Eh

press() {  # tmux key name(s), expected code
  tm send-keys -t "$target" "${@:1:$#-1}"
  wait_for "KEY ${!#}"
}
press F10 4400
press Up 4800
press PageDown 5100
press F1 3B00
press Enter 1C0D
press Escape 0 4400
press F2 3C00
press Tab 0F09

# The demo still runs in the pane: end it with a signal, then the shell must have a sane terminal.
end_with_signal() {  # SIGNAL (a name for kill, or "C-c" typed)
  if [ "$1" = C-c ]; then
    tm send-keys -t "$target" C-c
  else
    local pid
    pid=$(child_pid zelk_tests)
    [ -n "$pid" ] || fail "demo process not found"
    kill -s "$1" "$pid"
  fi
  wait_for "DEMO-EXIT="
  expect_terminal_restored "$1"
}
end_with_signal TERM
for sig in C-c HUP SEGV; do
  tm send-keys -t "$target" "$demo; echo DEMO-EXIT=\$?" Enter
  wait_for "ZELK TERMINAL CHECK"
  end_with_signal "$sig"
done

# Ctrl-Z gives the terminal back to the shell; fg takes it again and repaints.
tm send-keys -t "$target" "$demo; echo DEMO-EXIT=\$?" Enter
wait_for "ZELK TERMINAL CHECK"
tm send-keys -t "$target" C-z
wait_for "Stopped"
[ "$(tm display-message -p -t "$target" '#{alternate_on}')" = 0 ] || fail "C-z: alternate screen not left"
tm send-keys -t "$target" "fg" Enter
wait_for "ZELK TERMINAL CHECK"
press F4 3E00
tm send-keys -t "$target" q
wait_for "PASSED"  # the job resumed by fg has no "echo DEMO-EXIT" after it
tm send-keys -t "$target" "clear" Enter

# --- 80x24: the size notice until the window is large enough
target=small
new_shell small 80 24
tm send-keys -t "$target" "$demo; echo DEMO-EXIT=\$?" Enter
wait_for "at least 80 x 25"
wait_for "This one is 80 x 24"
tm resize-window -t "$target" -x 80 -y 25
wait_for "ZELK TERMINAL CHECK"
tm send-keys -t "$target" q
wait_for "DEMO-EXIT=0"

# --- 40x10: the notice wrapped to the width, every line whole
target=narrow
new_shell narrow 40 10
tm send-keys -t "$target" "$demo; echo DEMO-EXIT=\$?" Enter
wait_for "This one is 40 x 10."
screen=$(tm capture-pane -p -t "$target")
for line in "ZELK needs a terminal of at least" "80 x 25 characters." "Please enlarge it; ZELK goes on" "meanwhile."; do
  grep -qxE " *${line} *" <<<"$screen" || fail "notice line '$line' not whole"
done
tm send-keys -t "$target" q
wait_for "DEMO-EXIT=0"
echo "terminal e2e: ok"
