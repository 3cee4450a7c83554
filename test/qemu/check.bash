# What the QEMU checks share (qemu_ide.test.sh, qemu_boot_image.test.sh): the source and build
# folders, a work folder (kept with ZELK_QEMU_KEEP=1), skip/die/fail/pass and the count of checks,
# and the drives both give QEMU and the simulated PC. Sourced first; sets src, bin, cache, log, work.
set -uo pipefail
src=${ZELK_SRC:?ZELK_SRC is the source directory}
bin=${ZELK_BIN:?ZELK_BIN is the build directory}
cache=$bin/qemu
mkdir -p "$cache"
log=$cache/setup.log
work=$(mktemp -d)
if [ "${ZELK_QEMU_KEEP:-}" = 1 ]; then echo "work folder: $work"; else trap 'rm -rf "$work"' EXIT; fi

skip() {
  echo "SKIPPED: $*"
  exit 77
}
die() {
  echo "FAIL: $*" >&2
  exit 1
}
failures=0
checked=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() {
  echo "ok: $*"
  checked=$((checked + 1))
}
not_checked=()
# finish NAME: what could not be checked yet, the count; true when nothing failed.
finish() {
  echo
  if [ ${#not_checked[@]} -gt 0 ]; then
    echo "NOT CHECKED:"
    printf '  %s\n' "${not_checked[@]}"
  fi
  echo "$1: $checked checks passed, $failures failed"
  [ "$failures" = 0 ]
}

# A drive: "slot|model|serial|firmware|bay-only TOML". The TOML lines go into the simulated drive
# only: they make it behave as QEMU's drive does innately (rejected commands and the like).
sectors=2097152 # 1 GiB, sparse
other="ORBICON OD-2100AT|OB9920441|1.04|"
# QEMU aborts these with Error 04h: READ and WRITE BUFFER and every vendor command.
rejected="E4 E8 C1 C2 64 FB FC FD"
qemu_rejects="reject = [\"${rejected// /\", \"}\"]"
maker="TALVERO TN60102AY|      TV0A12345678|TA2.01|$qemu_rejects"
unsupported="TALVERO TX9990ZZ|      TV0C00000001|TZ0.01|$qemu_rejects"

# qemu_drives DRIVE...: the arguments that give QEMU the drives on its IDE channels (fresh
# sparse images disk0.img... in the work folder).
qemu_drives() {
  local n=0 spec slot model serial firmware extra
  for spec in "$@"; do
    IFS='|' read -r slot model serial firmware extra <<<"$spec"
    truncate -s $((sectors * 512)) "$work/disk$n.img"
    printf '%s\n' -drive "if=none,id=d$n,file=$work/disk$n.img,format=raw" -device \
      "ide-hd,drive=d$n,bus=ide.$((slot / 2)),unit=$((slot % 2)),model=${model//,/,,},serial=${serial//,/,,},ver=${firmware//,/,,}"
    n=$((n + 1))
  done
}
# bay_file DRIVE...: the simulated PC of the same drives.
bay_file() {
  local spec slot model serial firmware extra
  printf '[machine]\npace = "instant"\n'
  for spec in "$@"; do
    IFS='|' read -r slot model serial firmware extra <<<"$spec"
    printf '\n[[drive]]\nslot = %s\nmodel = "%s"\nserial = "%s"\nfirmware = "%s"\nsectors = %s\n' \
      "$slot" "$model" "$serial" "$firmware" "$sectors"
    [ -n "$extra" ] && printf '%b\n' "$extra"
  done
}
