#!/usr/bin/env bash
# Makes the pictures of docs/screens.md: the built zelk runs on a bay file of this folder with a
# key script on standard input (no terminal), and the screen it ends on, waiting for a key that
# never comes, is kept as NAME.svg (ZELK_SCREEN_DUMP).
# Usage: docs/screens/make.sh [BUILD-DIR [OUT-DIR]]    (defaults: build, this folder)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zelk=${1:-$here/../../build}/zelk
out=${2:-$here}
[ -x "$zelk" ] || { echo "make.sh: no zelk at $zelk (build it first)" >&2; exit 1; }
mkdir -p "$out"

# Keys as a terminal sends them. Typed-ahead keys reach zelk one at a time: at a prompt, or at
# every 8th look at the keyboard while it works. So the drive scan drops one key (an x), and a
# QUICK TEST takes one key per 8 looks for F10: the answer to a dialog after a test follows a run
# of x's (a key no prompt here takes) longer than the test has looks.
down=$'\e[B'
f10=$'\e[21~'
xs() { printf 'x%.0s' $(seq "$1"); }
long=$(xs 3000)

shot() {  # shot NAME BAY KEYS [ARGUMENTS...]
  local name=$1 bay=$2 keys=$3 status=0
  shift 3
  printf '%s' "$keys" >"$out/.keys"
  ZELK_BAY="$here/$bay" ZELK_SCREEN_DUMP="$out/$name.svg" "$zelk" "$@" <"$out/.keys" >/dev/null 2>&1 || status=$?
  rm -f "$out/.keys"
  # 251: standard input ended while zelk waited for a key, on the screen wanted.
  [ "$status" = 251 ] || { echo "make.sh: $name: zelk ended with status $status, not waiting for a key" >&2; exit 1; }
}

shot title-disclaimer pc.toml ""
shot drive-list pc.toml " "$'\r'
shot quick-test-running pc.toml " "$'\r'"x"$'\r'"$(xs 300)$f10"
shot result-pass pc.toml " "$'\r'"x"$'\r'"$long"$'\r'
shot result-pass-offer pc.toml " "$'\r'"x"$'\r'
shot result-warning pc.toml " "$'\r'"x$down$down"$'\r'
shot restore-offer pc.toml " "$'\r'"x$down$down"$'\r'"$long"$'\r'
shot result-fail failing.toml " "$'\r'"x"$'\r'
shot summary-end pc.toml "" Q
