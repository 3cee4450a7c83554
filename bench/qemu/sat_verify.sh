#!/usr/bin/env bash
# READ VERIFY commands per second on a QEMU drive under the kernel's ata_piix, in one VM run:
# ZELK's CAta through the SAT backend (ZELK_BUS=sat:..., bench/qemu/verify_rate.cpp) against
# Debian's sg_verify, both 256 sectors per command over the same sectors. Target: ZELK at least
# 0.9 times sg_verify's rate. Uses the QEMU check's guest (test/qemu/guest.bash): run as root
# (it installs QEMU and fetches the kernel like the check does).
#   bench/qemu/sat_verify.sh [BUILD-DIR [COMMANDS]]     (default build-ci, 2000 commands)
set -uo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$src/build-ci}" && pwd)
count=${2:-2000}
cache=$bin/qemu
mkdir -p "$cache"
log=$cache/setup.log
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
skip() {
  echo "cannot run: $*" >&2
  exit 77
}
die() {
  echo "FAIL: $*" >&2
  exit 1
}
. "$src/test/qemu/guest.bash"

truncate -s $((count * 256 * 512 + 1048576)) "$work/disk.img"
timeout 1800 qemu-system-x86_64 -machine pc -accel tcg -m 256 -no-reboot -nographic -net none \
  -kernel "$vmlinuz" -initrd "$initrd" \
  -append "console=ttyS0 quiet panic=-1 ZELK_SCRIPT=verify ZELK_LIMIT=1700 ZELK_BENCH_COUNT=$count ZELK_MODULES=$guest_module_list" \
  -drive "if=none,id=d0,file=$work/disk.img,format=raw" -device "ide-hd,drive=d0,bus=ide.0,unit=0,model=TALVERO TN60102AY" \
  </dev/null 2>&1 | tr -d '\r' >"$work/serial"
grep '^ZELK-QEMU-INIT\|^verify_rate\|^commands=' "$work/serial"
best() { sed -n "s/^ZELK-QEMU-BENCH $1 commands=[0-9]* centiseconds=//p" "$work/serial" | sort -n | head -1; }
sg=$(best sg_verify)
zelk=$(best zelk)
[ -n "$sg" ] && [ -n "$zelk" ] || { tail -30 "$work/serial" >&2; die "the guest gave no timings"; }
awk -v n="$count" -v sg="$sg" -v z="$zelk" 'BEGIN {
  printf "sg_verify: %d commands in %.2f s, %.1f per second\n", n, sg / 100, n * 100 / sg
  printf "zelk:      %d commands in %.2f s, %.1f per second\n", n, z / 100, n * 100 / z
  printf "ratio zelk / sg_verify: %.2f (target: at least 0.90)\n", sg / z }'
