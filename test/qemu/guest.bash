# The QEMU guest, shared by the QEMU check (qemu_ide.test.sh) and the SAT benchmark
# (bench/qemu/sat_verify.sh); sourced after they define src, bin, cache, log, work and the
# functions skip and die. Leaves vmlinuz, config, initrd (the initramfs), guest_module_list (the
# modules for ZELK_MODULES, in load order) and driver_modules.
# The initramfs: the static zelk and init (/init), the static helpers of test/qemu and
# bench/qemu, busybox, smartctl, sg_verify, sg_raw and strace with their libraries, the kernel's modules
# (/modules) and the scenario scripts (/scenarios, from guest/).

# ---------------------------------------------------------------- what this machine must have
[ "$(uname -m)" = x86_64 ] || skip "the guest programs are built for x86-64; this machine is $(uname -m)"

. "$src/image/debian.bash"
need_commands qemu-system-x86_64:qemu-system-x86 qemu-img:qemu-utils cpio:cpio

# The kernel: the image package that linux-image-amd64 depends on today, its /boot files and the
# modules the guest loads: ata_piix (the driver refusal; the SAT scenarios on -machine pc), ahci
# (-machine q35), sd_mod, sg, sr_mod, msdos and its code page, each with what it depends on;
# modules/order lists them so that each comes after its dependencies (fetch_kernel).
driver_modules="scsi_common scsi_mod libata ata_piix" # in load order
guest_modules="scsi_common ata_piix ahci sd_mod sg sr_mod msdos nls_cp437"
fetch_kernel "$cache/kernel" $guest_modules
kernel_dir=$cache/kernel
# ATA as modules: with none in the initramfs no driver takes the controller. ioperm for programs.
grep -qx 'CONFIG_ATA=m' "$config" || die "$config: the check needs CONFIG_ATA=m (no ATA driver on the controller)"
grep -qx 'CONFIG_X86_IOPL_IOPERM=y' "$config" || die "$config: the check needs CONFIG_X86_IOPL_IOPERM=y"

# Programs for the guest's scenario scripts, from Debian's packages (unpacked, not installed):
# busybox (the shell and mount, mkswap and the like), smartctl (smartmontools), sg_verify and
# sg_raw (sg3-utils), strace (the benchmark counts system calls with it), with the shared libraries
# they load: libsgutils and libunwind come along, the rest this machine's Debian has.
userland=$cache/userland
guest_programs="usr/sbin/smartctl usr/bin/sg_verify usr/bin/sg_raw usr/bin/strace"
if [ ! -x "$userland/bin/busybox" ] || [ ! -x "$userland/usr/bin/strace" ]; then
  depends() { apt-cache depends "$1" 2>/dev/null | awk -v name="$2" '$1 == "Depends:" && index($2, name) == 1 { print $2; exit }'; }
  packages="busybox-static smartmontools sg3-utils $(depends sg3-utils libsgutils) strace $(depends strace libunwind)"
  echo "fetching $packages (log: $log)"
  mkdir -p "$work/debs"
  (cd "$work/debs" && apt-get download $packages) >>"$log" 2>&1 ||
    { [ "$(id -u)" = 0 ] && apt-get update >>"$log" 2>&1 && (cd "$work/debs" && apt-get download $packages) >>"$log" 2>&1; } ||
    die "cannot download $packages: see $log"
  rm -rf "${userland:?}"
  for deb in "$work"/debs/*.deb; do dpkg-deb -x "$deb" "$userland" || die "cannot unpack $deb"; done
  rm -rf "$work/debs"
fi

# ---------------------------------------------------------------- the guest: static zelk and init
static=$cache/static-build
build_static "$src" "$static" zelk zelk_qemu_init zelk_sg_probe zelk_no_rawio zelk_verify_rate zelk_timed
root=$work/root
mkdir -p "$root/dev" "$root/proc" "$root/sys" "$root/tmp" "$root/modules" "$root/bin" "$root/scenarios"
cp "$kernel_dir"/modules/*.ko "$root/modules/"
cp "$static/zelk_qemu_init" "$root/init"
cp "$static/zelk" "$root/zelk"
cp "$static/zelk_sg_probe" "$root/sg_probe"
cp "$static/zelk_no_rawio" "$root/no_rawio"
cp "$static/zelk_verify_rate" "$root/verify_rate"
cp "$static/zelk_timed" "$root/timed"
cp "$src"/test/qemu/guest/*.sh "$src"/bench/qemu/guest/*.sh "$src/test/qemu/sat-sense.txt" "$root/scenarios/"
cp "$userland/bin/busybox" "$root/bin/"
for applet in $("$userland/bin/busybox" --list); do [ "$applet" = busybox ] || ln -s busybox "$root/bin/$applet"; done
for program in $guest_programs; do
  cp "$userland/$program" "$root/bin/" || die "no $program in $userland"
  LD_LIBRARY_PATH=$userland/usr/lib/x86_64-linux-gnu ldd "$userland/$program" | awk '$3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }' |
    while read -r library; do
      mkdir -p "$root$(dirname "${library#"$userland"}")"
      cp -L "$library" "$root${library#"$userland"}"
    done
done
guest_module_list=$(paste -sd, "$kernel_dir/modules/order")
initrd=$work/initramfs.cpio
(cd "$root" && find . | cpio -o -H newc --quiet) >"$initrd" || die "cpio failed"
