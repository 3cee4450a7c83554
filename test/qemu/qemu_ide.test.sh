#!/usr/bin/env bash
# ZELK against an ATA implementation nobody here wrote: QEMU's IDE (PIIX, legacy ports), driven
# through ZELK_BUS=ports by a static zelk that a small init runs as PID 1 of a Debian kernel with
# no ATA driver loaded. Each scenario is one boot; the same drives as a bay on the simulated PC
# must give the same exit status and drive list (docs/real-ports.md lists what QEMU does
# differently and how the bays mirror it).
#
# Sets itself up: installs qemu-system-x86, qemu-utils and cpio when missing, fetches the kernel
# that linux-image-amd64 depends on and builds the static zelk and init; all cached under
# $ZELK_BIN/qemu. Exit 77 (skipped) only where this machine cannot run QEMU (not x86-64, QEMU
# missing and no way to install it, no kernel to boot).
# ZELK_SRC, ZELK_BIN: source and build directories. ZELK_QEMU_KEEP=1 keeps the work folder.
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

# ---------------------------------------------------------------- what this machine must have
[ "$(uname -m)" = x86_64 ] || skip "the guest programs are built for x86-64; this machine is $(uname -m)"

apt_install() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "$@"
}
missing=()
command -v qemu-system-x86_64 >/dev/null || missing+=(qemu-system-x86)
command -v qemu-img >/dev/null || missing+=(qemu-utils)
command -v cpio >/dev/null || missing+=(cpio)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null; then
    skip "QEMU is not installed (${missing[*]}) and only root with apt-get can install it here"
  fi
  echo "installing ${missing[*]} (log: $log)"
  { apt_install "${missing[@]}" || { apt-get update && apt_install "${missing[@]}"; }; } >>"$log" 2>&1 ||
    skip "cannot install ${missing[*]}: see $log"
fi

# The kernel: the image package that linux-image-amd64 depends on today, only its /boot files and
# the modules that put ata_piix on the controller (for the driver refusal).
kernel_dir=$cache/kernel
driver_modules="scsi_common scsi_mod libata ata_piix" # in load order
have_kernel() {
  vmlinuz=$(ls "$kernel_dir"/boot/vmlinuz-* 2>/dev/null | head -1)
  [ -n "$vmlinuz" ] && [ -f "$kernel_dir/modules/ata_piix.ko" ]
}
if ! have_kernel; then
  kernel_package() { apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }'; }
  package=$(kernel_package)
  if [ -z "$package" ] && [ "$(id -u)" = 0 ]; then
    apt-get update >>"$log" 2>&1
    package=$(kernel_package)
  fi
  [ -n "$package" ] || skip "no kernel to boot: apt-cache depends linux-image-amd64 names no image package"
  echo "fetching the kernel $package (log: $log)"
  if ! (cd "$work" && apt-get download "$package") >>"$log" 2>&1; then
    # Lists older than the mirror name a package it no longer has: refresh them once.
    [ "$(id -u)" = 0 ] && apt-get update >>"$log" 2>&1 && package=$(kernel_package) &&
      (cd "$work" && apt-get download "$package") >>"$log" 2>&1 || skip "cannot download $package: see $log"
  fi
  rm -rf "${kernel_dir:?}"
  mkdir -p "$kernel_dir/modules"
  members=(./boot/vmlinuz-* ./boot/config-*)
  for m in $driver_modules; do members+=("./lib/modules/*/$m.ko"); done
  dpkg-deb --fsys-tarfile "$work/${package}"_*.deb | tar -x -C "$kernel_dir" --wildcards "${members[@]}" ||
    die "cannot unpack $package"
  find "$kernel_dir/lib" -name '*.ko' -exec mv {} "$kernel_dir/modules/" \;
  rm -rf "${kernel_dir:?}/lib" "$work/${package}"_*.deb
  have_kernel || die "$package has no kernel image or lacks a module of: $driver_modules"
fi
config=${vmlinuz/vmlinuz-/config-}
# ATA as modules: with none in the initramfs no driver takes the controller. ioperm for programs.
grep -qx 'CONFIG_ATA=m' "$config" || die "$config: the check needs CONFIG_ATA=m (no ATA driver on the controller)"
grep -qx 'CONFIG_X86_IOPL_IOPERM=y' "$config" || die "$config: the check needs CONFIG_X86_IOPL_IOPERM=y"

# ---------------------------------------------------------------- the guest: static zelk and init
static=$cache/static-build
{ cmake -S "$src" -B "$static" -DCMAKE_BUILD_TYPE=Release -DZELK_STATIC=ON -DZELK_TESTS=OFF -DZELK_BENCH=OFF &&
  cmake --build "$static" -j2 --target zelk zelk_qemu_init; } >>"$log" 2>&1 ||
  die "the static zelk does not build: see the end of $log"
root=$work/root
mkdir -p "$root/dev" "$root/proc" "$root/modules"
cp "$kernel_dir"/modules/*.ko "$root/modules/"
cp "$static/zelk_qemu_init" "$root/init"
cp "$static/zelk" "$root/zelk"
initrd=$work/initramfs.cpio
(cd "$root" && find . | cpio -o -H newc --quiet) >"$initrd" || die "cpio failed"

# ---------------------------------------------------------------- one scenario, two machines
# A drive: "slot|model|serial|firmware|bay-only TOML". The TOML lines go into the simulated drive
# only: they make it behave as QEMU's drive does innately (rejected commands and the like).
sectors=2097152 # 1 GiB, sparse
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

# run NAME ARGS KEYS DRIVE...: ARGS are zelk's arguments separated by commas, KEYS its standard
# input in hex. Leaves NAME.{qemu,sim}.{status,stderr,screen} in the work folder. MODULES set:
# the guest loads those modules first.
run() {
  local name=$1 args=$2 keys=$3 modules=${MODULES:-}
  shift 3
  local w=$work/$name
  mkdir -p "$w"
  # QEMU
  local drives=()
  mapfile -t drives < <(qemu_drives "$@")
  timeout 300 qemu-system-x86_64 -machine pc -accel tcg -m 256 -no-reboot -nographic -net none \
    -kernel "$vmlinuz" -initrd "$initrd" -trace "ide_exec_cmd,file=$w/qemu.trace" \
    -append "console=ttyS0 quiet panic=-1 ZELK_BUS=ports ZELK_ARGS=$args ZELK_KEYS=$keys ZELK_LIMIT=240 ZELK_MODULES=${modules// /,}" \
    "${drives[@]}" </dev/null 2>&1 | tr -d '\r' >"$w/serial"
  section() { sed -n "/^ZELK-QEMU-$1\$/,/^ZELK-QEMU-END\$/p" "$w/serial" | sed '1d;$d'; }
  sed -n 's/^ZELK-QEMU-EXIT=//p' "$w/serial" >"$w/qemu.status"
  section STDERR >"$w/qemu.stderr"
  section SCREEN >"$w/qemu.screen"
  section IOPORTS >"$w/qemu.ioports"
  rm -f "$work"/disk*.img
  # The simulated PC, same drives
  bay_file "$@" >"$w/bay.toml"
  printf '%b' "$(sed 's/../\\x&/g' <<<"$keys")" >"$w/keys"
  local argv=()
  IFS=, read -r -a argv <<<"$args"
  ZELK_BAY="$w/bay.toml" ZELK_SCREEN_DUMP="$w/sim.screen" ZELK_TRACE="$w/sim.trace" "$bin/zelk" "${argv[@]}" <"$w/keys" >/dev/null 2>"$w/sim.stderr"
  echo $? >"$w/sim.status"
  touch "$w/sim.screen"
  if [ ! -s "$w/qemu.status" ]; then
    fail "$name: the guest reported no exit status; serial console:"
    tail -30 "$w/serial" >&2
    return 1
  fi
  return 0
}

# The drive list lines of a screen ("Drive 0: ..."), for comparing the two machines.
drive_list() { sed -n 's/.*\(Drive [0-3]: .*\)$/\1/p' "$1" | sed 's/[│║▒ ]*$//'; }

# check NAME EXPECTED-STATUS [LIST]: QEMU gave the expected status, and the simulated PC the same
# status and standard error; with LIST, both screens show the same drive list.
check() {
  local name=$1 expected=$2 list=${3:-}
  local w=$work/$name q s
  q=$(cat "$w/qemu.status")
  s=$(cat "$w/sim.status")
  cmp -s "$w/qemu.stderr" "$w/sim.stderr" ||
    fail "$name: standard error differs: QEMU '$(head -3 "$w/qemu.stderr")', simulated PC '$(head -3 "$w/sim.stderr")'"
  if [ "$q" != "$s" ]; then
    fail "$name: exit status $q in QEMU, $s on the simulated PC"
  elif [ -n "$expected" ] && [ "$q" != "$expected" ]; then
    fail "$name: exit status $q on both machines, expected $expected"
  else
    pass "$name: exit status $q on both machines"
  fi
  if [ -n "$list" ]; then
    if ! drive_list "$w/qemu.screen" | grep -q .; then
      fail "$name: no drive list on the guest's last screen:"
      cat "$w/qemu.screen" >&2
    elif ! diff <(drive_list "$w/qemu.screen") <(drive_list "$w/sim.screen") >"$w/list.diff"; then
      fail "$name: the drive lists differ (< QEMU, > simulated PC):"
      cat "$w/list.diff" >&2
    else
      pass "$name: the same drive list on both machines"
      drive_list "$w/qemu.screen" | sed 's/^/    /'
    fi
  fi
}

# The commands each machine's drives received, opcodes in order. QEMU's trace also holds the
# firmware's probing at boot: BASELINE is a boot with the same drives in which zelk issues nothing
# (a parameter error), and its commands must be the start of NAME's.
sim_commands() { sed -n 's/.* cmd=\(..\) .*/\1/p' "$work/$1/sim.trace" 2>/dev/null | tr '\n' ' '; }
qemu_commands() { sed -n 's/.*; cmd 0x\(..\)$/\1/p' "$work/$1/qemu.trace" | tr 'a-f\n' 'A-F '; }
# QEMU ends an aborted command with Status 41h, without DSC, and keeps it so; zelk waits for DSC
# before it writes a command, so after QEMU's first abort it sends nothing more (each wait ends in
# a time-out). The maker's drives, and the simulated ones, keep DSC (51h). So QEMU must have
# received the simulated drive's commands up to the first one the bay rejects, and no more.
until_first_abort() {
  local cmd out=""
  for cmd in $1; do
    out+="$cmd "
    [[ " $2 " == *" $cmd "* ]] && break
  done
  printf '%s' "$out"
}
check_commands() {
  local name=$1 baseline=$2 base all sim expected
  base=$(qemu_commands "$baseline")
  all=$(qemu_commands "$name")
  sim=$(sim_commands "$name")
  expected=$(until_first_abort "$sim" "$rejected")
  if [ -z "$base" ] || [ "${all#"$base"}" = "$all" ]; then
    fail "$name: QEMU's command trace does not start with the firmware's ($base): $all"
  elif [ "${all#"$base"}" != "$expected" ]; then
    fail "$name: zelk's commands differ: QEMU '${all#"$base"}', simulated PC '$sim' (up to its first abort: '$expected')"
  else
    pass "$name: QEMU received the simulated drive's commands up to the first abort: $expected(then: ${sim#"$expected"})"
  fi
}

# The run modes still being written show as their placeholder file; until it is gone the
# scenarios cannot expect the modes' codes, and say so.
modes_built=1
[ -f "$src/src/app/RunModeStubs.cpp" ] && modes_built=0
not_checked=()

# ---------------------------------------------------------------- scenarios
other="ORBICON OD-2100AT|OB9920441|1.04|"
# QEMU aborts these with Error 04h: READ and WRITE BUFFER and every vendor command.
rejected="E4 E8 C1 C2 64 FB FC FD"
qemu_rejects="reject = [\"${rejected// /\", \"}\"]"
maker="TALVERO TN60102AY|      TV0A12345678|TA2.01|$qemu_rejects"
unsupported="TALVERO TX9990ZZ|      TV0C00000001|TZ0.01|$qemu_rejects"

run other "S,Q" "" "0|$other" || die "QEMU boot failed; the other scenarios would too"
# The guest opened the ports (no refusal) and zelk ran to its end.
grep -q 'ZELK-QEMU-START$' "$work/other/serial" && [ ! -s "$work/other/qemu.stderr" ] &&
  pass "the guest runs zelk on the IDE ports (ZELK_BUS=ports opened, exit status $(cat "$work/other/qemu.status"))" ||
  fail "the guest did not run zelk cleanly: $(cat "$work/other/qemu.stderr")"
# ...after checking a real /proc/ioports: the controller's legacy ranges are listed, no driver's.
grep -E '^ +(01f0-01f7|0170-0177|03f6-03f6|0376-0376) : ' "$work/other/qemu.ioports" | sed 's/^/    /'
[ "$(grep -cE '^ +(01f0-01f7|0170-0177|03f6-03f6|0376-0376) : [0-9a-f]{4}:' "$work/other/qemu.ioports")" = 4 ] &&
  pass "the guest's /proc/ioports lists the four IDE ranges under the PCI function, no driver on them" ||
  fail "unexpected /proc/ioports in the guest: $(cat "$work/other/qemu.ioports")"

# With ata_piix on the controller the ports are refused before any is touched, naming the driver.
if MODULES=$driver_modules run driver "S,Q" "" "0|$maker"; then
  line=$(cat "$work/driver/qemu.stderr")
  if [ "$(cat "$work/driver/qemu.status")" = 250 ] && [ "$(wc -l <"$work/driver/qemu.stderr")" = 1 ] &&
    [[ $line == *'kernel driver "ata_piix" holds ports'* ]]; then
    pass "driver: with ata_piix loaded, exit status 250 and: $line"
  else
    fail "driver: exit status $(cat "$work/driver/qemu.status"), standard error: $line"
  fi
  grep 'ZELK-QEMU-INIT' "$work/driver/serial" >&2
fi

if [ $modes_built = 1 ]; then
  check other 241
  run absent "S,Q" "" && check absent 240
  run absent-master "S,Q" "" "1|$other" && check absent-master 240
  run unsupported "S,Q" "" "0|$unsupported" && check unsupported 242
  # The log cannot be written (C1h aborted): 152 replaces whatever the QUICK TEST gave.
  run maker "S,Q" "" "0|$maker" && check maker 152 && run maker-firmware "X" "" "0|$maker" && check_commands maker maker-firmware
  # Title, disclaimer page 1 (Space), page 2 (Enter on Agree); the drive list then waits for a
  # key that never comes (standard input ended, 251) and the last screen is the list.
  if run scan "" "200d" "0|$other" "3|TALVERO TS30064AY|      TV0B87654321|TB1.10|$qemu_rejects"; then
    check scan 251 list
    shown=0
    for want in '^Drive 0: .*Other Supplier' '^Drive 1: None$' '^Drive 2: None$' \
      '^Drive 3: TALVERO TS30064AY +TV0B87654321 '; do
      drive_list "$work/scan/qemu.screen" | grep -qE "$want" && shown=$((shown + 1)) || fail "scan: no line '$want'"
    done
    [ $shown = 4 ] && pass "scan: the list shows the other supplier's drive, two empty positions, the maker drive"
  fi
else
  check other ""
  not_checked+=("absent 240" "absent-master 240" "other 241" "unsupported 242" "maker 152" "scan (drive list)")
fi

echo
if [ ${#not_checked[@]} -gt 0 ]; then
  echo "NOT CHECKED (the run modes are not built yet: src/app/RunModeStubs.cpp is still there):"
  printf '  %s\n' "${not_checked[@]}"
fi
echo "qemu e2e: $checked checks passed, $failures failed"
[ "$failures" = 0 ]
