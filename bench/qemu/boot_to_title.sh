#!/usr/bin/env bash
# Seconds from power-on to ZELK's title, booting the boot image under QEMU TCG (SeaBIOS,
# -machine pc, the image as a USB stick on xHCI, a supported drive on the primary master and
# another supplier's drive on the secondary master, as the boot image's check boots it): when
# GRUB's menu came (serial line), when ZELK's first screen and its title stood in text memory
# (B8000h, looked at every half second). GRUB's 5-second count is cut short with Enter (or the
# entry's keys); the positions ZELK_BUS=sat shows before the title are passed with Enter.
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
title='Diagnostic Tool Version'

for run in $(seq "$runs"); do
  start=$(date +%s.%N)
  vm_start "run$run" -machine pc "${ide[@]}"
  grub_entry "$entry"
  menu=$(date +%s.%N)
  # ZELK's first screen: its title, or the positions it found, held until Enter (ZELK_BUS=sat).
  if vm_wait_text "$title|Enter starts at once" 300; then
    zelk=$(date +%s.%N)
    screen_text "$vm/memory" | grep -q 'Enter starts at once' && vm_keys ret
    vm_wait_text "$title" 60
    shown=$(date +%s.%N)
    awk -v run="$run" -v start="$start" -v menu="$menu" -v zelk="$zelk" -v shown="$shown" 'BEGIN {
      printf "run %s: GRUB menu after %.1f s, ZELK on the screen after %.1f s, its title after %.1f s\n", run, menu - start, zelk - start, shown - start }'
  else
    echo "run $run: ZELK did not start within 300 s" >&2
  fi
  vm_stop
done
