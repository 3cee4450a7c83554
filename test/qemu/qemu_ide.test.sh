#!/usr/bin/env bash
# ZELK against an ATA implementation nobody here wrote: QEMU's IDE (PIIX, legacy ports), driven
# through ZELK_BUS=ports by a static zelk that a small init runs as PID 1 of a Debian kernel with
# no ATA driver loaded. Each scenario is one boot; the same drives as a bay on the simulated PC
# must give the same exit status and drive list (docs/real-ports.md lists what QEMU does
# differently and how the bays mirror it). Then, with the kernel's own libata on the controller,
# the same scenarios through ZELK_BUS=sat, smartctl's identity of the drives, the refusals, the
# kernel's pass-through answers recorded in sat-sense.txt and the positions ZELK_BUS=sat chooses
# without a list (guest/*.sh, four more boots).
#
# Sets itself up (guest.bash): installs qemu-system-x86, qemu-utils and cpio when missing, fetches
# the kernel that linux-image-amd64 depends on, busybox, smartmontools and sg3-utils, and builds
# the static zelk, init and helpers; all cached under $ZELK_BIN/qemu. Exit 77 (skipped) only where this machine cannot run QEMU (not x86-64, QEMU
# missing and no way to install it, no kernel to boot).
# ZELK_SRC, ZELK_BIN: source and build directories. ZELK_QEMU_KEEP=1 keeps the work folder.
. "$(dirname "$0")/check.bash"

# ---------------------------------------------------------------- the kernel, the guest
. "$src/test/qemu/guest.bash"

# ---------------------------------------------------------------- one scenario, two machines
# sim_run NAME ARGS KEYS DRIVE...: zelk on the simulated PC with those drives; leaves
# NAME/sim.{status,stderr,screen,trace} in the work folder.
sim_run() {
  local name=$1 args=$2 keys=$3
  shift 3
  local w=$work/$name argv=()
  mkdir -p "$w"
  bay_file "$@" >"$w/bay.toml"
  printf '%b' "$(sed 's/../\\x&/g' <<<"$keys")" >"$w/keys"
  IFS=, read -r -a argv <<<"$args"
  ZELK_BAY="$w/bay.toml" ZELK_SCREEN_DUMP="$w/sim.screen" ZELK_TRACE="$w/sim.trace" "$bin/zelk" "${argv[@]}" <"$w/keys" >/dev/null 2>"$w/sim.stderr"
  echo $? >"$w/sim.status"
  touch "$w/sim.screen"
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
    -kernel "$vmlinuz" -initrd "$initrd" -trace ide_exec_cmd -trace "ide_ioport_write,file=$w/qemu.trace" \
    -append "console=ttyS0 quiet panic=-1 ZELK_BUS=ports ZELK_ARGS=$args ZELK_KEYS=$keys ZELK_LIMIT=240 ZELK_MODULES=${modules// /,}" \
    "${drives[@]}" </dev/null 2>&1 | tr -d '\r' >"$w/serial"
  section() { sed -n "/^ZELK-QEMU-$1\$/,/^ZELK-QEMU-END\$/p" "$w/serial" | sed '1d;$d'; }
  sed -n 's/^ZELK-QEMU-EXIT=//p' "$w/serial" >"$w/qemu.status"
  section STDERR >"$w/qemu.stderr"
  section SCREEN >"$w/qemu.screen"
  section IOPORTS >"$w/qemu.ioports"
  rm -f "$work"/disk*.img
  sim_run "$name" "$args" "$keys" "$@"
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

# ---------------------------------------------------------------- scenarios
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
  # The baseline, a parameter error: 245 and the one usage line on standard error on both machines.
  run maker "S,Q" "" "0|$maker" && check maker 152 && run maker-firmware "X" "" "0|$maker" &&
    check maker-firmware 245 && check_commands maker maker-firmware
  if [ -f "$work/maker-firmware/qemu.stderr" ]; then
    grep -qx 'usage: zelk \[Q | C | S \[Q | C\]\]; see zelk(8)' "$work/maker-firmware/qemu.stderr" &&
      pass "a parameter error gives the usage line on standard error in QEMU" ||
      fail "a parameter error in QEMU: standard error '$(cat "$work/maker-firmware/qemu.stderr")'"
  fi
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

# ---------------------------------------------------------------- through SAT, the kernel's driver
# Each boot loads the kernel's own modules and runs a scenario script of guest/ (see there).
# hd IMAGE BUS-PROPERTIES MODEL SERIAL FIRMWARE [blkdebug]: a QEMU ide-hd on a fresh 1 GiB image;
# with blkdebug, reading sector 74565 (012345h) fails with EIO.
hd() {
  local image=$work/$1 file
  truncate -s $((sectors * 512)) "$image"
  file="file=$image"
  [ "${6:-}" = blkdebug ] && file="file=blkdebug:$work/blkdebug.cfg:$image"
  printf '%s\n' -drive "if=none,id=${1%.img},$file,format=raw" -device \
    "ide-hd,drive=${1%.img},$2,model=${3//,/,,},serial=${4//,/,,},ver=${5//,/,,}"
}
printf '[inject-error]\nevent = "read_aio"\nerrno = "5"\nsector = "74565"\n' >"$work/blkdebug.cfg"
# boot NAME MACHINE QEMU-ARGS...: runs guest/NAME.sh; leaves NAME.serial and NAME.trace (QEMU's
# commands and task-file register writes) in the work folder.
boot() {
  local name=$1 machine=$2
  shift 2
  timeout 600 qemu-system-x86_64 -machine "$machine" -accel tcg -m 256 -no-reboot -nographic -net none \
    -kernel "$vmlinuz" -initrd "$initrd" -trace ide_exec_cmd -trace "ide_ioport_write,file=$work/$name.trace" \
    -append "console=ttyS0 quiet panic=-1 ZELK_SCRIPT=$name ZELK_MACHINE=$machine ZELK_LIMIT=540 ZELK_MODULES=$guest_module_list" \
    "$@" </dev/null 2>&1 | tr -d '\r' >"$work/$name.serial"
  grep -q '^ZELK-QEMU-SCRIPT-EXIT=' "$work/$name.serial" || { fail "$name: the guest's script did not finish:" && tail -30 "$work/$name.serial" >&2; }
  grep '^ZELK-QEMU-INIT' "$work/$name.serial" >&2
}
# guest_section BOOT KIND NAME: a section of a boot's console (ZELK-QEMU-KIND NAME ... ZELK-QEMU-END)
guest_section() { sed -n "/^ZELK-QEMU-$2 $3\$/,/^ZELK-QEMU-END\$/p" "$work/$1.serial" | sed '1d;$d'; }
guest_status() { sed -n "s/^ZELK-QEMU-EXIT $2=//p" "$work/$1.serial"; }
# The commands QEMU received, one line each: the drive (its IDEState), the opcode and the task-file
# registers as they stood (fea cnt sn cl ch dh, the simulated PC's trace names).
registers() {
  awk '/^ide_ioport_write/ { split($0, a, /[()]/); bus = $(NF - 2); v = $(NF - 4); sub(/;/, "", v); r[bus, a[2]] = toupper(substr(v, 3)) }
    /^ide_exec_cmd/ { bus = $6; sub(/;/, "", bus); state = $8; sub(/;/, "", state)
      printf "%s cmd=%s fea=%s cnt=%s sn=%s cl=%s ch=%s dh=%s\n", state, toupper(substr($10, 3)), r[bus, "Features"],
        r[bus, "Sector Count"], r[bus, "Sector Number"], r[bus, "Cylinder Low"], r[bus, "Cylinder High"], r[bus, "Device/Head"] }' "$1"
}
# between_marks TRACE N: the commands between the N-th pair of marker commands (E5h, guest/lib.sh)
# that the marked drive received.
between_marks() {
  registers "$1" | awk -v n="$2" '/ cmd=E5 / { if (++m == 2 * n - 1) marked = $1; next } m == 2 * n - 1 && $1 == marked'
}

# A ZELK run through SAT against the same scenario on the ports and the simulated PC: the same
# exit status and standard error, and with LIST the same drive list.
check_sat() {
  local boot=$1 name=$2 ports=$3 list=${4:-} q s
  q=$(guest_status "$boot" "$name")
  s=$(cat "$work/$ports/sim.status")
  guest_section "$boot" STDERR "$name" >"$work/$boot-$name.stderr"
  guest_section "$boot" SCREEN "$name" >"$work/$boot-$name.screen"
  if ! cmp -s "$work/$boot-$name.stderr" "$work/$ports/sim.stderr"; then
    fail "$boot $name: standard error differs: SAT '$(head -3 "$work/$boot-$name.stderr")', simulated PC '$(head -3 "$work/$ports/sim.stderr")'"
  elif [ "$q" != "$s" ] || [ "$q" != "$(cat "$work/$ports/qemu.status")" ]; then
    fail "$boot $name: exit status '$q' through SAT, $(cat "$work/$ports/qemu.status") on the ports, $s on the simulated PC"
  else
    pass "$boot $name: exit status $q through SAT, as on the ports and the simulated PC"
  fi
  [ -z "$list" ] && return
  if ! drive_list "$work/$boot-$name.screen" | grep -q . ||
    ! diff <(drive_list "$work/$boot-$name.screen") <(drive_list "$work/$ports/sim.screen") >"$work/$boot-$name.diff"; then
    fail "$boot $name: the drive list differs from the simulated PC's (< SAT, > simulated PC):"
    cat "$work/$boot-$name.diff" >&2
  else
    pass "$boot $name: the same drive list as the simulated PC"
  fi
}

# A refusal: exit 250, one line naming the device and saying CAUSE (a regular expression), and
# between the markers QEMU received nothing but ALLOWED (opcodes, for the one IDENTIFY probe).
check_refusal() {
  local boot=$1 name=$2 pair=$3 device=$4 cause=$5 allowed=${6:-} status line received
  status=$(guest_status "$boot" "$name")
  line=$(guest_section "$boot" STDERR "$name")
  if [ "$status" = 250 ] && [ "$(printf '%s\n' "$line" | wc -l)" = 1 ] && [[ $line == *"$device"* ]] &&
    grep -qiE "$cause" <<<"$line"; then
    pass "$boot $name: exit status 250 and: $line"
  else
    fail "$boot $name: exit status '$status', standard error: $line (expected one line on $device matching '$cause')"
  fi
  # PACKET (A0h) is the kernel's own media polling of an ATAPI device (sr, every 2 s).
  received=$(between_marks "$work/$boot.trace" "$pair" | sed 's/.* cmd=\(..\) .*/\1/' | grep -v '^A0$' | tr '\n' ' ')
  if [ "${received// /}" = "${allowed// /}" ]; then
    pass "$boot $name: the drive received ${received:-nothing }from ZELK"
  else
    fail "$boot $name: the drive received '$received' from ZELK, expected '${allowed:-nothing}'"
  fi
}

# check_positions BOOT NAME SIM LINE...: a run of ZELK_BUS=sat without a list. Standard error must
# be the lines LINE (each @H:C:T:L@ the name the guest's kernel gave that SCSI device) and then
# what the simulated PC's run SIM (the same drives at the positions expected) wrote; the exit
# status and the drive list must be the simulated PC's.
check_positions() {
  local boot=$1 name=$2 sim=$3 line pair q
  shift 3
  local names
  names=$(sed -n 's/^ZELK-QEMU-NAMES //p' "$work/$boot.serial")
  for line in "$@"; do
    for pair in $names; do line=${line//@${pair%%=*}@/${pair#*=}}; done
    printf '%s\n' "$line"
  done >"$work/$boot-$name.expected"
  cat "$work/$sim/sim.stderr" >>"$work/$boot-$name.expected"
  guest_section "$boot" STDERR "$name" >"$work/$boot-$name.stderr"
  guest_section "$boot" SCREEN "$name" >"$work/$boot-$name.screen"
  if ! diff "$work/$boot-$name.stderr" "$work/$boot-$name.expected" >"$work/$boot-$name.diff"; then
    fail "$boot $name: standard error is not what was expected (< QEMU, > expected; kernel names: $names):"
    cat "$work/$boot-$name.diff" >&2
  else
    pass "$boot $name: the positions ZELK chose (kernel names: $names):"
    sed 's/^/    /' "$work/$boot-$name.stderr"
  fi
  q=$(guest_status "$boot" "$name")
  if [ "$q" != "$(cat "$work/$sim/sim.status")" ]; then
    fail "$boot $name: exit status '$q', $(cat "$work/$sim/sim.status") on the simulated PC"
  elif ! diff <(drive_list "$work/$boot-$name.screen") <(drive_list "$work/$sim/sim.screen") >"$work/$boot-$name.diff"; then
    fail "$boot $name: the drive list differs from the simulated PC's (< SAT, > simulated PC):"
    cat "$work/$boot-$name.diff" >&2
  else
    pass "$boot $name: exit status $q and the drive list as on the simulated PC with the drives at those positions"
  fi
}

# The pass-through answers in sat-sense.txt against what the guest's kernel gave.
check_probes() {
  local boot=$1 machine=$2 rows=0 bad=0 machines name target cdb data expected got
  while read -r machines name target cdb data expected; do
    [[ ",$machines," == *",$machine,"* ]] || continue
    rows=$((rows + 1))
    got=$(sed -n "s/^ZELK-QEMU-PROBE $name //p" "$work/$boot.serial")
    [ "$got" = "$expected" ] || { bad=$((bad + 1)) && fail "$boot: $name: '$got', recorded '$expected'"; }
  done < <(grep -v '^#' "$src/test/qemu/sat-sense.txt")
  [ $bad = 0 ] && pass "$boot: the kernel's $rows pass-through answers on $machine are those in sat-sense.txt"
}

sat_built=0
[ -d "$src/src/platform/sat" ] && sat_built=1
if [ $sat_built = 1 ] && [ $modes_built = 1 ]; then
  # The ports scenarios through SAT (ata_piix), and smartctl's identity against ZELK's list. No
  # drive at all cannot be said through SAT (ZELK_BUS=sat: names no device and is refused).
  mapfile -t disks < <(hd sat0.img bus=ide.0,unit=0 "${other%%|*}" OB9920441 1.04
    hd sat1.img bus=ide.0,unit=1 "TALVERO TX9990ZZ" "      TV0C00000001" TZ0.01
    hd sat2.img bus=ide.1,unit=0 "TALVERO TN60102AY" "      TV0A12345678" TA2.01
    hd sat3.img bus=ide.1,unit=1 "TALVERO TS30064AY" "      TV0B87654321" TB1.10)
  boot sat pc "${disks[@]}"
  grep '^ZELK-QEMU-DEVICES' "$work/sat.serial" | sed 's/^/    /'
  check_sat sat other other
  check_sat sat absent-master absent-master
  check_sat sat unsupported unsupported
  check_sat sat maker maker
  check_sat sat scan scan list
  # The maker drive's commands through SAT, register for register, against those on the ports.
  registers "$work/maker/qemu.trace" | cut -d' ' -f2- >"$work/maker.ports"
  registers "$work/maker-firmware/qemu.trace" | cut -d' ' -f2- >"$work/maker.firmware"
  base=$(wc -l <"$work/maker.firmware")
  # Opening a device sends it one IDENTIFY DEVICE of the backend's own before ZELK starts.
  between_marks "$work/sat.trace" 1 | cut -d' ' -f2- | sed '1{/^cmd=EC /d}' >"$work/maker.sat"
  if ! cmp -s <(head -n "$base" "$work/maker.ports") "$work/maker.firmware"; then
    fail "sat maker: the ports run's trace does not start with the firmware's probing"
  elif ! diff <(tail -n +$((base + 1)) "$work/maker.ports") "$work/maker.sat" >"$work/maker.diff" || [ ! -s "$work/maker.sat" ]; then
    fail "sat maker: QEMU received other commands through SAT than through the ports (< ports, > SAT):"
    cat "$work/maker.diff" >&2
  else
    pass "sat maker: QEMU received the same $(wc -l <"$work/maker.sat") commands through SAT as through the ports, register for register: $(cut -d' ' -f1 "$work/maker.sat" | tr '\n' ' ')"
  fi
  # smartctl -i on each drive against ZELK's drive list with all four (identity): the maker
  # drives' model and serial; the others' kind. Firmware and capacity as QEMU was given them.
  guest_section sat SCREEN identity >"$work/sat-identity.screen"
  drive_list "$work/sat-identity.screen" | sed 's/^/    /'
  for spec in "other|0|${other%%|*}|OB9920441|1.04" "unsupported|1|TALVERO TX9990ZZ|TV0C00000001|TZ0.01" \
    "maker|2|TALVERO TN60102AY|TV0A12345678|TA2.01" "second|3|TALVERO TS30064AY|TV0B87654321|TB1.10"; do
    IFS='|' read -r disk position model serial firmware <<<"$spec"
    guest_section sat SMARTCTL "$disk" >"$work/smartctl.$disk"
    field() { sed -n "s/^$1: *//p" "$work/smartctl.$disk"; }
    got="$(field 'Device Model')|$(field 'Serial Number')|$(field 'Firmware Version')|$(field 'User Capacity')"
    want="$model|$serial|$firmware|$(echo $((sectors * 512)) | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta') bytes [1.07 GB]"
    if [ "$got" != "$want" ]; then
      fail "smartctl $disk: '$got', QEMU's drive is '$want'"
      cat "$work/smartctl.$disk" >&2
    elif ! drive_list "$work/sat-identity.screen" | grep -qE "^Drive $position: ($model +$serial |$(
      case $disk in other) echo 'HDD \(Other Supplier\)' ;; unsupported) echo 'NOT-SUPPORTED TALVERO HDD' ;; *) echo '-' ;; esac)\$)"; then
      fail "smartctl $disk: model '$model', serial '$serial' is not what ZELK's list shows at position $position"
    else
      pass "smartctl $disk: $got"
    fi
  done

  # The kernel's pass-through answers, then the refusals (ata_piix).
  mapfile -t disks < <(hd free.img bus=ide.0,unit=0 "TALVERO TN60102AY" "      TV0A12345678" TA2.01 blkdebug
    hd mounted.img bus=ide.0,unit=1 "TALVERO TN60102AY" "      TV0A00000002" TA2.01
    hd swap.img bus=ide.1,unit=1 "TALVERO TN60102AY" "      TV0A00000003" TA2.01)
  # swap.img: one partition (type 82h) from sector 2048, 65536 sectors, in the MBR
  printf '\x00\x00\x00\x00\x82\x00\x00\x00\x00\x08\x00\x00\x00\x00\x01\x00' |
    dd of="$work/swap.img" bs=1 seek=446 conv=notrunc status=none
  printf '\x55\xaa' | dd of="$work/swap.img" bs=1 seek=510 conv=notrunc status=none
  boot refusals pc "${disks[@]}" -drive if=none,id=cd,media=cdrom -device ide-cd,drive=cd,bus=ide.1,unit=0
  grep '^ZELK-QEMU-DEVICES' "$work/refusals.serial" | sed 's/^/    /'
  check_probes refusals pc
  eval "$(sed -n 's/^ZELK-QEMU-DEVICES //p' "$work/refusals.serial" | tr ' ' '\n' | sed 's/^/dev_/')"
  check_refusal refusals mounted 1 "${dev_mounted:-?}" mounted
  check_refusal refusals mounted-sg 2 "${dev_mounted_sg:-?}" mounted
  check_refusal refusals swap-disk 3 "${dev_swap:-?}" swap
  check_refusal refusals swap-partition 4 "${dev_swap:-?}1" 'whole disk|partition'
  check_refusal refusals twice 5 "${dev_free_sg:-?}" 'twice|same disk|already'
  check_refusal refusals no-rawio 6 "${dev_free:-?}" 'CAP_SYS_RAWIO'
  check_refusal refusals atapi 7 "${dev_atapi:-?}" 'ATA commands' EC

  # On AHCI (ahci, -machine q35): the answers there, and ZELK through SAT.
  mapfile -t disks < <(hd ahci0.img bus=ide.0 "TALVERO TN60102AY" "      TV0A12345678" TA2.01 blkdebug
    hd ahci2.img bus=ide.2 "${other%%|*}" OB9920441 1.04
    hd ahci3.img bus=ide.3 "TALVERO TS30064AY" "      TV0B87654321" TB1.10)
  boot ahci q35 "${disks[@]}" -drive if=none,id=cd,media=cdrom -device ide-cd,drive=cd,bus=ide.1
  check_probes ahci q35
  check_sat ahci other other
  check_sat ahci scan scan list
  # Without a list: the disks in the order of their ports, the DVD drive left out.
  sim_run ahci-auto "" 200d "0|$maker" "1|$other" "2|TALVERO TS30064AY|      TV0B87654321|TB1.10|$qemu_rejects"
  check_positions ahci auto ahci-auto \
    "zelk: Drive 0: /dev/@0:0:0:0@  ata1.00  TALVERO TN60102AY  serial TV0A12345678" \
    "zelk: Drive 1: /dev/@2:0:0:0@  ata3.00  ORBICON OD-2100AT  serial OB9920441" \
    "zelk: Drive 2: /dev/@3:0:0:0@  ata4.00  TALVERO TS30064AY  serial TV0B87654321" \
    "zelk: Drive 3: none" \
    "zelk: left out: /dev/@1:0:0:0@  ata2.00  QEMU QEMU DVD-ROM: a CD/DVD drive, not a hard disk"

  # Without a list on ata_piix (ZELK_BUS=sat): each disk at the position it is cabled to, a disk
  # in use and the boot medium left out, untouched.
  mapfile -t disks < <(hd slave.img bus=ide.0,unit=1 "TALVERO TN60102AY" "      TV0A12345678" TA2.01
    hd master.img bus=ide.1,unit=0 "${other%%|*}" OB9920441 1.04
    hd medium.img bus=ide.1,unit=1 "BOOT MEDIUM DISK" BM0001 1.0)
  boot positions pc "${disks[@]}"
  sim_run positions-list "" 200d "1|$maker" "2|$other"
  sim_run positions-title "" "" "1|$maker" "2|$other"
  drive1="zelk: Drive 1: /dev/@0:0:1:0@  ata1.01 primary slave  TALVERO TN60102AY  serial TV0A12345678"
  drive2="zelk: Drive 2: /dev/@1:0:0:0@  ata2.00 secondary master  ORBICON OD-2100AT  serial OB9920441"
  check_positions positions mounted positions-list "zelk: Drive 0: none" "$drive1" "$drive2" "zelk: Drive 3: none" \
    "zelk: left out: /dev/@1:0:1:0@  ata2.01 secondary slave  BOOT MEDIUM DISK: is mounted (/dev/@1:0:1:0@ on /mnt); unmount it first"
  check_positions positions boot-medium positions-title "zelk: Drive 0: none" "$drive1" "$drive2" "zelk: Drive 3: none" \
    "zelk: left out: /dev/@1:0:1:0@  ata2.01 secondary slave  BOOT MEDIUM DISK: the medium ZELK was booted from (ZELK_BOOT_MEDIUM)"
  [ "$(registers "$work/positions.trace" | grep -c ' cmd=E5 ')" = 4 ] || fail "positions: not the four marker commands in QEMU's trace"
  for pair in 1 2; do
    received=$(between_marks "$work/positions.trace" $pair | sed 's/.* cmd=\(..\) .*/\1/' | tr '\n' ' ')
    [ -z "$received" ] && pass "positions: the disk left out received nothing from ZELK (run $pair)" ||
      fail "positions: the disk left out received '$received' from ZELK (run $pair)"
  done
  rm -f "$work"/*.img
elif [ $sat_built = 0 ]; then
  not_checked+=("the SAT scenarios (src/platform/sat is not there yet)")
fi

finish "qemu e2e"
