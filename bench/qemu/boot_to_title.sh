#!/usr/bin/env bash
# Seconds from power-on to ZELK's title, booting the boot image under QEMU TCG (SeaBIOS,
# -machine pc, the image as a USB stick on xHCI, a supported drive on the primary master and
# another supplier's drive on the secondary master, as the boot image's check boots it): when
# GRUB's menu came (serial line), when the title stood in text memory (B8000h, looked at every half
# second). GRUB's 5-second count is cut short with Enter (or the entry's keys).
#   bench/qemu/boot_to_title.sh [BUILD-DIR [ENTRY [RUNS]]]   (default build, entry 0, 3 runs)
# ENTRY: 0 ZELK, 1 the legacy IDE ports. Run as root (it installs what the image needs).
src=$(cd "$(dirname "$0")/../.." && pwd)
export ZELK_SRC=$src ZELK_BIN=$(cd "${1:-$src/build}" && pwd)
entry=${2:-0}
runs=${3:-3}
. "$src/test/qemu/check.bash"
. "$src/image/debian.bash"
need_commands qemu-system-x86_64:qemu-system-x86
iso=$bin/zelk-boot.iso
bash "$src/image/build.sh" "$bin" "$iso" || die "the image does not build"
. "$src/test/qemu/machine.bash"
mapfile -t ide < <(qemu_drives "0|$maker" "2|$other")

for run in $(seq "$runs"); do
  start=$(date +%s.%N)
  vm_start "run$run" -machine pc "${ide[@]}"
  grub_entry "$entry"
  menu=$(date +%s.%N)
  if vm_wait_text 'Diagnostic Tool Version' 300; then
    title=$(date +%s.%N)
    awk -v run="$run" -v start="$start" -v menu="$menu" -v title="$title" \
      'BEGIN { printf "run %s: GRUB menu after %.1f s, ZELK title after %.1f s\n", run, menu - start, title - start }'
  else
    echo "run $run: no title within 300 s" >&2
  fi
  vm_stop
done
