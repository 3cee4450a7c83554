#!/usr/bin/env bash
# The boot image (image/build.sh) as a PC boots it: built twice to the same bytes, then written to
# a USB stick on QEMU's xHCI and booted through GRUB's menu, its keys sent through QEMU's monitor
# (sendkey) and its screen read where the PC keeps it: the text memory at B8000h (pmemsave), cell
# by cell against the simulated PC's screen of the same drives (ZELK_SCREEN_DUMP=FILE.vga).
#   SeaBIOS, -machine pc, a supported drive on the primary master and another supplier's drive on
#   the secondary master: the first entry (ZELK through the kernel's drivers) says the positions
#   before the title (the stick left out as the boot medium), then shows the title, the
#   disclaimer and the drive list as the simulated PC does, the stick at no position; Esc asks to
#   quit and Esc declines, Esc and Enter leave ZELK; the init's menu follows, T runs ZELK again
#   and P powers off. The legacy IDE ports entry shows the same drive list on the ports, with no
#   ATA driver loaded. F10 is not sent: QEMU's maker drive ends its QUICK TEST in waits for aborted
#   commands that do not look at the keyboard, and the scan ends before a key can follow Enter. The unattended entry runs `zelk S C` on drive 0, shows its exit status and
#   code and powers off; the report it leaves on the stick's FAT partition is read with mtools.
#   OVMF, -machine q35, the drive on AHCI: ZELK's title on an 80x30 console of 8x16 glyphs
#   (screendump).
# Until `ZELK_BUS=sat` can choose the positions itself, ZELK refuses it in the first entry; the
# check says so, passes the interactive checks to the legacy IDE ports entry, and gives the
# unattended and UEFI boots zelk.bus=ports through GRUB's editor (NOT CHECKED lines).
# Sets itself up like the QEMU check (QEMU, OVMF, the image's tools); exit 77 only where this
# machine cannot run QEMU. ZELK_SRC, ZELK_BIN: source and build directories.
. "$(dirname "$0")/check.bash"
[ "$(uname -m)" = x86_64 ] || skip "the image's programs are built for x86-64; this machine is $(uname -m)"
. "$src/image/debian.bash"
need_commands qemu-system-x86_64:qemu-system-x86 /usr/share/OVMF/OVMF_CODE_4M.fd:ovmf mcopy:mtools

# ---------------------------------------------------------------- the image, twice
iso=$bin/zelk-boot.iso
# Both builds from the same epoch, whatever is committed meanwhile.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct 2>/dev/null || echo 0)}
bash "$src/image/build.sh" "$bin" "$iso" || die "the image does not build"
bash "$src/image/build.sh" "$bin" "$work/again.iso" >/dev/null || die "the image does not build a second time"
cmp -s "$iso" "$work/again.iso" && pass "two builds give the same $(stat -c %s "$iso") bytes" ||
  fail "two builds of the image differ: $(cmp "$iso" "$work/again.iso")"
rm -f "$work/again.iso"

. "$src/test/qemu/machine.bash"

# The simulated PC's screen of the same drives after KEYS (zelk's standard input, printf form):
# sim_screen NAME KEYS DRIVE... leaves $work/NAME.vga.
sim_screen() {
  local name=$1 keys=$2
  shift 2
  bay_file "$@" >"$work/$name.toml"
  printf "$keys" | ZELK_BAY="$work/$name.toml" ZELK_SCREEN_DUMP="$work/$name.vga" "$bin/zelk" >/dev/null 2>&1
}

drives=("0|$maker" "2|$other")
mapfile -t ide < <(qemu_drives "${drives[@]}")
sim_screen title '' "${drives[@]}"
sim_screen notice ' ' "${drives[@]}"
sim_screen list ' \r' "${drives[@]}"
title='Diagnostic Tool Version'

# check_screens BOOT: the title with the disclaimer, its second page (Space), the drive list
# (Enter on Agree), each as the simulated PC shows it.
check_screens() {
  if ! vm_wait_text "$title" 240; then
    fail "$1: no title"
    return 1
  fi
  vm_wait_cells "$work/title.vga" 30 && pass "$1: title and disclaimer in text memory, cell for cell as on the simulated PC" ||
    fail "$1: the title screen differs from the simulated PC's"
  vm_keys spc
  vm_wait_cells "$work/notice.vga" 30 && pass "$1: Space: the disclaimer's second page, cell for cell" ||
    fail "$1: the disclaimer's second page differs from the simulated PC's"
  vm_keys ret
  if vm_wait_cells "$work/list.vga" 60; then
    pass "$1: Enter on Agree: the drive list, cell for cell as on the simulated PC (the stick at no position):"
    screen_text "$vm/memory" | grep -E 'Drive [0-3]:' | sed 's/^/    /'
  else
    fail "$1: the drive list differs from the simulated PC's"
  fi
  # The work area: B1h in 79h, the first cell of the screen.
  [ "$(od -An -tx1 -N2 "$vm/memory" | tr -d ' ')" = b179 ] && pass "$1: the work area's cells are B1h in 79h" ||
    fail "$1: the first cell is $(od -An -tx1 -N2 "$vm/memory"), not B1h in 79h"
}

# check_keys BOOT: from the drive list, Esc asks to quit and Esc declines (the list as before); Esc
# and Enter end ZELK and the init's menu comes; T starts ZELK again; Space, Enter on Agree, Esc
# and Enter end it once more; P in the menu powers off.
check_keys() {
  vm_keys esc
  vm_wait_text 'Are you sure you want to quit' 30 && vm_keys esc && vm_wait_cells "$work/list.vga" 30 &&
    pass "$1: Esc, Esc: quitting asked and declined, the list as it was" || fail "$1: Esc, Esc did not lead back to the list"
  vm_keys esc
  vm_wait_text 'Are you sure you want to quit' 30 && vm_keys ret && vm_wait_text 'T  Test again' 60 &&
    pass "$1: Esc, Enter: ZELK ended, the init's menu came" || fail "$1: no menu after Esc, Enter"
  vm_keys t
  [ $sat_positions = 1 ] && vm_wait_text 'Enter starts at once' 120 && vm_keys ret
  vm_wait_cells "$work/title.vga" 120 && vm_keys spc && vm_wait_cells "$work/notice.vga" 30 && vm_keys ret &&
    vm_wait_cells "$work/list.vga" 60 && pass "$1: T: ZELK again, title, disclaimer and list cell for cell" ||
    fail "$1: T did not run ZELK again to its list"
  vm_keys esc
  vm_wait_text 'Are you sure you want to quit' 30 && vm_keys ret && vm_wait_text 'T  Test again' 60 && vm_keys p &&
    vm_wait_off 60 && pass "$1: Esc, Enter, P: ZELK ended and the PC powered off" || fail "$1: Esc, Enter, P did not power off"
}

# ---------------------------------------------------------------- SeaBIOS, the first entry
sat_positions=1
vm_start bios -machine pc "${ide[@]}"
grub_entry 0
if vm_wait_text "$title|ZELK ended|Enter starts at once" 240 && screen_text "$vm/memory" | grep -qE 'ZELK_BUS=sat: (unknown bus|names no device)'; then
  sat_positions=0
  not_checked+=("the first entry (ZELK_BUS=sat without a device list is refused: the positions are not built yet)")
  screen_text "$vm/memory" | grep -E 'zelk:' | sed 's/^/    /'
  vm_keys p
else
  # The positions before the title, held until Enter: the stick is the boot medium, left out.
  if vm_wait_text 'Enter starts at once' 240; then
    screen_text "$vm/memory" | grep -E '^zelk: ' | sed 's/ *$//; s/^/    /'
    screen_text "$vm/memory" | grep -qE '^zelk: Drive 0: /dev/sd[a-z] +ata[0-9]+\.00 primary master +TALVERO TN60102AY' &&
      screen_text "$vm/memory" | grep -qE '^zelk: Drive 2: /dev/sd[a-z] +ata[0-9]+\.00 secondary master +ORBICON OD-2100AT' &&
      screen_text "$vm/memory" | grep -qE '^zelk: left out: /dev/sd[a-z] .*USB.*: the medium ZELK' &&
      pass "bios: before the title, the positions: drive 0 the primary master, drive 2 the secondary master, the stick left out" ||
      fail "bios: the lines before the title do not show the drives at 0 and 2 and the stick left out"
    vm_keys ret
  else
    fail "bios: no positions before the title"
  fi
  check_screens bios && check_keys bios
fi
vm_stop

# ---------------------------------------------------------------- SeaBIOS, the legacy IDE ports
# ZELK on the ports reaches the drive list only when no driver holds them.
vm_start ports -machine pc "${ide[@]}"
grub_entry 1
if check_screens ports; then
  pass "ports: ZELK on the legacy IDE ports with no ATA driver loaded"
  if [ $sat_positions = 0 ]; then
    check_keys ports
  else
    vm_keys esc ret && vm_wait_text 'T  Test again' 60 && vm_keys p && vm_wait_off 60 || fail "ports: did not end, power off"
  fi
fi
vm_stop

# ---------------------------------------------------------------- SeaBIOS, the unattended entry
# QEMU ends WRITE BUFFER aborted without DSC: the QUICK TEST ends with 152 after two 60 s waits.
vm_start unattended -machine pc "${ide[@]}"
if [ $sat_positions = 1 ]; then grub_entry 2; else grub_entry 2 zelk.bus=ports; fi
vm_wait_text 'Drive 0: TALVERO TN60102AY, QUICK TEST code .* FAIL' 400 &&
  screen_text "$vm/memory" | grep -q 'exit-code test of drive 0: exit status 152' &&
  pass "unattended: $(screen_text "$vm/memory" | grep -oE 'exit-code test of drive 0: exit status [0-9]+|Drive 0: TALVERO.*(PASS|WARNING|FAIL)' | paste -sd' ')" ||
  fail "unattended: no exit status 152 with the drive's code on the screen"
vm_wait_off 60 && pass "unattended: powered off" || fail "unattended: did not power off"
# The report partition: the MBR's entry of type 0Ch.
for entry in 0 1 2 3; do
  [ "$(od -An -tx1 -j $((446 + 16 * entry + 4)) -N1 "$vm/stick.img" | tr -d ' ')" = 0c ] &&
    offset=$(($(od -An -tu4 -j $((446 + 16 * entry + 8)) -N4 "$vm/stick.img") * 512))
done
reports=$(mdir -b -i "$vm/stick.img@@${offset:-0}" ::reports 2>/dev/null | sed 's|.*/||')
if [ "$(wc -w <<<"$reports")" = 1 ] && [[ $reports =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\.jsonl$ ]]; then
  mtype -i "$vm/stick.img@@$offset" "::reports/$reports" >"$work/report.jsonl"
  objects=$(python3 "$src/test/e2e/lib/validate_report.py" "$src/docs/report.schema.json" "$work/report.jsonl") ||
    fail "unattended: the report is not valid: $objects"
  tail -1 "$work/report.jsonl" | grep -q '"exit_status":152' && grep -q '"model":"TALVERO TN60102AY"' "$work/report.jsonl" &&
    pass "unattended: the stick's report partition holds reports/$reports, $objects object(s), the last with exit status 152" ||
    fail "unattended: the report does not end with drive 0's test and exit status 152: $(tail -c 300 "$work/report.jsonl")"
else
  fail "unattended: not one report file on the stick's FAT partition: '$reports'"
fi
vm_stop

# ---------------------------------------------------------------- OVMF, the drive on AHCI
cp /usr/share/OVMF/OVMF_VARS_4M.fd "$work/vars.fd"
truncate -s $((sectors * 512)) "$work/ahci.img"
model=${maker#*|}
vm_start uefi -machine q35 -drive if=pflash,format=raw,unit=0,file=/usr/share/OVMF/OVMF_CODE_4M.fd,readonly=on \
  -drive "if=pflash,format=raw,unit=1,file=$work/vars.fd" -drive "if=none,id=d0,file=$work/ahci.img,format=raw" \
  -device "ide-hd,drive=d0,bus=ide.0,model=${maker%%|*},serial=TV0A12345678,ver=TA2.01"
if [ $sat_positions = 1 ]; then grub_entry 0; else grub_entry 0 zelk.bus=ports; fi
# No text memory under UEFI: the picture. The title's first cells are the work area's shade, light
# grey (AAAAAAh) and bright blue (5555FFh) dots; an 8x16 glyph on 640x480 makes 80x30 cells.
shown=0
for _ in $(seq 120); do
  vm_send "screendump \"$vm/screen.ppm\""
  sleep 2
  [ -s "$vm/screen.ppm" ] || continue
  header=$(head -c 15 "$vm/screen.ppm" | tr '\n' ' ')
  cell=$(tail -c $((640 * 480 * 3)) "$vm/screen.ppm" | od -An -v -tx1 -w24 -N $((640 * 3 * 16)) | awk 'NR % 80 == 1' | tr -d ' \n')
  [[ $cell == *aaaaaa* && $cell == *5555ff* ]] && shown=1 && break
done
[ "${header:-}" = "P6 640 480 255 " ] && pass "uefi: a 640x480 console: 80x30 cells of 8x16" || fail "uefi: the console's picture is '${header:-none}'"
[ $shown = 1 ] && pass "uefi: ZELK's title came (the work area's shade in its colours)" || fail "uefi: no ZELK title on the screen"
vm_stop

finish "qemu boot image"
