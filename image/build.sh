#!/usr/bin/env bash
# Builds the ZELK boot image: build.sh BUILD-DIR [OUTPUT], OUTPUT by default BUILD-DIR/zelk-boot.iso
# (what `cmake --build --preset default --target boot-image` runs). One hybrid ISO 9660 image that
# boots as a CD and when written to a USB stick, under BIOS and UEFI (grub-mkrescue), with a FAT
# partition appended (label ZELK) for the run reports. Only Debian's packages go in: the kernel of
# linux-image-amd64 and its modules (modules.txt), GRUB; and the project's static zelk and init.
# The same sources give the same bytes: every time in the image is SOURCE_DATE_EPOCH (by default
# the time of the last commit).
# Installs grub-pc-bin, grub-efi-amd64-bin, xorriso, mtools, dosfstools and cpio when missing
# (root with apt-get); the kernel is kept under BUILD-DIR/boot-image, the static build in
# BUILD-DIR/qemu/static-build.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:?usage: build.sh BUILD-DIR [OUTPUT]}" && pwd)
out=${2:-$bin/zelk-boot.iso}
cache=$bin/boot-image
mkdir -p "$cache"
log=$cache/build.log
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
die() {
  echo "boot-image: $*" >&2
  exit 1
}
skip() { die "$@"; }
. "$src/image/debian.bash"
[ "$(uname -m)" = x86_64 ] || die "the image's programs are built for x86-64; this machine is $(uname -m)"
need_commands grub-mkrescue:grub-common /usr/lib/grub/i386-pc/boot.img:grub-pc-bin \
  /usr/lib/grub/x86_64-efi/linux.mod:grub-efi-amd64-bin xorriso:xorriso mformat:mtools \
  mkfs.vfat:dosfstools cpio:cpio

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct 2>/dev/null || echo 0)}
export TZ=UTC LC_ALL=C
report_megabytes=8 # the init looks for a partition of this size (src/boot/BootPlan.h)

# ---------------------------------------------------------------- kernel, modules, programs
modules=$(awk '!/^#/ && NF { print $2 }' "$src/image/modules.txt")
ata_modules=$(awk '$1 == "ata" { print $2 }' "$src/image/modules.txt")
fetch_kernel "$cache/kernel" $modules
# The QEMU check's static build (test/qemu/guest.bash): one build of the static zelk for both.
static=$bin/qemu/static-build
build_static "$src" "$static" zelk zelk_boot_init

# ---------------------------------------------------------------- the initramfs
root=$work/root
mkdir -p "$root"/{dev,proc,sys,tmp,reports,modules,lib/terminfo/l}
cp "$static/zelk_boot_init" "$root/init"
cp "$static/zelk" "$root/zelk"
strip "$root/init" "$root/zelk"
cp "$cache"/kernel/modules/*.ko "$cache/kernel/modules/order" "$root/modules/"
# The ATA drivers and what only they need: left out on the legacy IDE ports entry.
comm -23 <(module_closure "$cache/kernel/modules" $ata_modules | xargs -n1 basename | sed 's/\.ko$//' | sort) \
  <(module_closure "$cache/kernel/modules" $(printf '%s\n' $modules | grep -vxF "$ata_modules") |
    xargs -n1 basename | sed 's/\.ko$//' | sort) >"$root/modules/ata"
# ZELK draws nothing without the console's terminfo entry (ncurses-base).
terminfo=$(find /lib/terminfo /usr/share/terminfo -path '*/l/linux' 2>/dev/null | head -1)
[ -n "$terminfo" ] || die "no terminfo entry linux (package ncurses-base)"
cp "$terminfo" "$root/lib/terminfo/l/linux"
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
iso=$work/iso
mkdir -p "$iso/boot/grub"
(cd "$root" && find . | sort | cpio -o -H newc --reproducible --owner=0:0 --quiet) | gzip -9n >"$iso/boot/initrd.gz"
cp "$vmlinuz" "$iso/boot/vmlinuz"
cp "$src/image/grub.cfg" "$iso/boot/grub/grub.cfg"
find "$iso" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

# ---------------------------------------------------------------- the report partition
fat=$work/reports.img
mkfs.vfat -C --invariant -n ZELK -i 5A454C4B "$fat" $((report_megabytes * 1024)) >>"$log" 2>&1 || die "mkfs.vfat failed: see $log"
mmd -i "$fat" ::reports
printf 'ZELK keeps one run report here per boot, named by the date and time it started (UTC as the\r\nPC clock says), one JSON object per ended test: docs/report.md.\r\n' >"$work/README.TXT"
touch -d "@$SOURCE_DATE_EPOCH" "$work/README.TXT"
mcopy -m -i "$fat" "$work/README.TXT" ::README.TXT

# ---------------------------------------------------------------- the hybrid image
# xorriso takes SOURCE_DATE_EPOCH for some of the volume's dates, not all, and keeps the times of
# the files grub-mkrescue makes as it runs: the commands after "--" set them all to the epoch.
stamp=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y%m%d%H%M%S00)
# GRUB's EFI partition gets a random volume serial from mformat: a fixed one instead.
mkdir -p "$work/bin"
printf '#!/bin/sh\nexec %s -N 5A454C45 "$@"\n' "$(command -v mformat)" >"$work/bin/mformat"
chmod +x "$work/bin/mformat"
PATH=$work/bin:$PATH grub-mkrescue -o "$work/zelk-boot.iso" --compress=xz --fonts= --locales= --themes= \
  --install-modules="linux normal iso9660 part_msdos part_gpt fat all_video test echo serial terminal" \
  "$iso" -- -volid ZELK -volume_date uuid "$stamp" -volume_date c "=$SOURCE_DATE_EPOCH" \
  -volume_date m "=$SOURCE_DATE_EPOCH" -volume_date all_file_dates "=$SOURCE_DATE_EPOCH" -append_partition 2 0x0c "$fat" >>"$log" 2>&1 || die "grub-mkrescue failed: see the end of $log"
mv "$work/zelk-boot.iso" "$out"
echo "$out: $(($(stat -c %s "$out") / 1024)) KiB (kernel $(($(stat -c %s "$vmlinuz") / 1024)) KiB, initramfs $(($(stat -c %s "$iso/boot/initrd.gz") / 1024)) KiB, $(wc -l <"$root/modules/order") modules)"
