# Shared by the tmux checks: a private tmux server, waiting for text on a pane, and failing with
# the pane's screen. The caller sets `target` (session name) before using them.
command -v tmux >/dev/null 2>&1 || exit 77
bin=${ZELK_BIN:?ZELK_BIN is the build directory}
work=$(mktemp -d)
sock="zelk-e2e-$$"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() {
  tm kill-server >/dev/null 2>&1 || true
  rm -rf "$work" 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- screen:" >&2
  tm capture-pane -p -t "$target" >&2 || true
  exit 1
}
# Waits until the pane shows the text (fixed string), or fails after wait_tenths tenths of a second
# (default about 10 s).
wait_for() {
  for _ in $(seq "${wait_tenths:-100}"); do
    tm capture-pane -p -t "$target" | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "waited for '$1'"
}
# A session of the given size with a plain shell in a clean environment.
new_shell() {  # NAME COLUMNS ROWS
  tm new-session -d -s "$1" -x "$2" -y "$3" \
    "env -i PATH=$PATH HOME=$work HISTFILE= TERM=tmux-256color bash --norc --noprofile"
}
# The terminal must be back to the shell's: alternate screen left, canonical input and echo.
expect_terminal_restored() {  # WHAT
  [ "$(tm display-message -p -t "$target" '#{alternate_on}')" = 0 ] || fail "$1: alternate screen not left"
  tm send-keys -t "$target" "clear; stty -a > $work/stty; echo STTY-DONE" Enter
  wait_for "STTY-DONE"
  grep -qw -- 'icanon' "$work/stty" || fail "$1: stty output unreadable"
  ! grep -qw -- '-icanon' "$work/stty" || fail "$1: terminal left without canonical input"
  ! grep -qw -- '-echo' "$work/stty" || fail "$1: terminal left without echo"
  tm send-keys -t "$target" "clear" Enter
}
# The pid of the program the pane's shell is running.
child_pid() {  # PROGRAM-NAME
  local pane
  pane=$(tm display-message -p -t "$target" '#{pane_pid}')
  pgrep -P "$pane" -n "$1" || true
}
