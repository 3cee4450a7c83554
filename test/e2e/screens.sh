#!/usr/bin/env bash
# The gallery shows what zelk draws: every picture of docs/screens is made again by
# docs/screens/make.sh and must equal the one kept there, and docs/screens.md shows each of them.
# ZELK_BIN: the build directory; ZELK_SRC: the source tree.
set -uo pipefail
bin=${ZELK_BIN:?ZELK_BIN is the build directory}
src=${ZELK_SRC:?ZELK_SRC is the source tree}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

bash "$src/docs/screens/make.sh" "$bin" "$work" || fail "docs/screens/make.sh did not make the pictures"
for made in "$work"/*.svg; do
  name=${made##*/}
  if [ ! -e "$src/docs/screens/$name" ]; then
    fail "docs/screens/$name is missing"
  elif ! cmp -s "$made" "$src/docs/screens/$name"; then
    fail "docs/screens/$name no longer matches what zelk draws"
  fi
  grep -qF "(screens/$name)" "$src/docs/screens.md" || fail "docs/screens.md does not show $name"
done
for kept in "$src"/docs/screens/*.svg; do
  [ -e "$work/${kept##*/}" ] || fail "docs/screens/${kept##*/} is made by nothing in docs/screens/make.sh"
done
if ((failures)); then
  echo "When the screens changed on purpose, make the pictures again from a fresh build, look at" >&2
  echo "them and commit them:  docs/screens/make.sh $bin  (then git add docs/screens)" >&2
  exit 1
fi
echo "screens: all pictures match"
