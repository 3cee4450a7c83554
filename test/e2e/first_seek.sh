#!/usr/bin/env bash
# A QUICK TEST in a fresh run of zelk (exit-code batch mode) goes through the drive's trace: the
# buffer test's 15 WRITE BUFFER and 15 READ BUFFER, 1,200 outer and 400 inner READ VERIFY, 1,000
# SEEKs and 1,000 READ SECTORS, and the first SEEK of the run at the sector the never-seeded
# generator gives for the drive's capacity.
# ZELK_BIN: the build directory.
set -uo pipefail
zelk=${ZELK_BIN:?ZELK_BIN is the build directory}/zelk
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# capacity, first SEEK as sn cl ch dh
for case in "20000000 E6 1A 77 E0" "12706560 E6 FB 27 E0"; do
  read -r sectors sn cl ch dh <<<"$case"
  cat >"$work/bay.toml" <<TOML
[machine]
pace = "instant"
[[drive]]
slot = 0
model = "TALVERO TN60120AY"
serial = "SEEK0001"
sectors = $sectors
timing = "zero"
TOML
  rm -f "$work/trace"
  ZELK_BAY="$work/bay.toml" ZELK_TRACE="$work/trace" "$zelk" S Q </dev/null >/dev/null 2>"$work/err"
  status=$?
  [ "$status" -eq 0 ] || fail "$sectors sectors: exit status $status, stderr '$(cat "$work/err")'"
  count() { grep -c " cmd=$1 " "$work/trace"; }
  [ "$(count E8)" -eq 15 ] || fail "$sectors sectors: $(count E8) WRITE BUFFER"
  [ "$(count E4)" -eq 15 ] || fail "$sectors sectors: $(count E4) READ BUFFER"
  [ "$(count 40)" -eq 1600 ] || fail "$sectors sectors: $(count 40) READ VERIFY"
  [ "$(count 70)" -eq 1000 ] || fail "$sectors sectors: $(count 70) SEEK"
  [ "$(count 20)" -eq 1000 ] || fail "$sectors sectors: $(count 20) READ SECTORS"
  first=$(grep -m1 " cmd=70 " "$work/trace" | grep -o 'sn=.. cl=.. ch=.. dh=..')
  [ "$first" = "sn=$sn cl=$cl ch=$ch dh=$dh" ] || fail "$sectors sectors: first SEEK '$first'"
done
exit $((failures > 0))
