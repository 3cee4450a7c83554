# A PC booting the boot image in QEMU, watched through its monitor: the text memory at B8000h
# (pmemsave), keys (sendkey), GRUB's menu on the serial line. Shared by the boot image's check and
# its benchmark; sourced after check.bash (work, fail), with iso the image to boot.

# vm_start NAME QEMU-ARGS...: a PC with the image as a USB stick on xHCI (booted first), its
# monitor on a pipe; its files in the folder $vm.
vm_start() {
  vm=$work/$1
  shift
  mkdir -p "$vm"
  cp "$iso" "$vm/stick.img"
  mkfifo "$vm/monitor"
  exec 3<>"$vm/monitor"
  timeout 900 qemu-system-x86_64 -accel tcg -m 512 -display none -no-reboot -net none -serial "file:$vm/serial" \
    -monitor stdio -device qemu-xhci,id=xhci -drive "if=none,id=stick,file=$vm/stick.img,format=raw" \
    -device usb-storage,bus=xhci.0,drive=stick,bootindex=0 "$@" <&3 >"$vm/monitor.log" 2>&1 &
  vm_pid=$!
  shots=0
}
vm_send() { echo "$*" >&3; }
vm_running() { kill -0 "$vm_pid" 2>/dev/null; }
# vm_memory: the text memory now, in $vm/memory.
vm_memory() {
  local shot=$vm/shot$((shots += 1))
  vm_send "pmemsave 0xb8000 4000 \"$shot\""
  for _ in $(seq 50); do
    [ "$(stat -c %s "$shot" 2>/dev/null)" = 4000 ] && mv "$shot" "$vm/memory" && return 0
    vm_running || return 1
    sleep 0.1
  done
  return 1
}
# screen_text FILE: the characters of text memory as 25 lines, '.' for those beyond ASCII.
screen_text() {
  od -An -v -tu1 -w160 "$1" | awk '{ s = ""; for (i = 1; i <= NF; i += 2) s = s sprintf("%c", $i >= 32 && $i < 127 ? $i : 46); print s }'
}
# vm_wait_text REGEX SECONDS: until the screen shows REGEX (false when not in time).
vm_wait_text() {
  local until=$((SECONDS + $2))
  while [ $SECONDS -lt $until ]; do
    vm_memory && screen_text "$vm/memory" | grep -qE "$1" && return 0
    vm_running || return 1
    sleep 0.5
  done
  return 1
}
# vm_wait_cells FILE SECONDS: until text memory equals FILE cell for cell (characters and
# attributes); otherwise the rows that differ go to standard error.
vm_wait_cells() {
  local until=$((SECONDS + $2))
  while [ $SECONDS -lt $until ]; do
    vm_memory && cmp -s "$vm/memory" "$1" && return 0
    vm_running || break
    sleep 0.5
  done
  echo "  text memory (<) against the simulated PC (>), the rows that differ, character and attribute:" >&2
  diff <(od -An -v -tx1 -w160 "$vm/memory" | cat -n) <(od -An -v -tx1 -w160 "$1" | cat -n) | head -12 >&2
  return 1
}
vm_wait_off() {
  local until=$((SECONDS + $1))
  while vm_running && [ $SECONDS -lt $until ]; do sleep 1; done
  ! vm_running
}
vm_stop() {
  vm_running && vm_send quit
  vm_wait_off 10 || kill "$vm_pid" 2>/dev/null
  wait "$vm_pid" 2>/dev/null
  exec 3>&-
  rm -f "$vm"/*.img "$vm"/shot*
}
# vm_keys KEY...: sendkey each, a moment apart, as a typist would.
vm_keys() {
  local key
  for key in "$@"; do
    vm_send "sendkey $key"
    sleep 0.2
  done
}
# grub_entry N [PARAMETERS]: picks the N-th entry of GRUB's menu (0 the first) while its time-out
# runs; with PARAMETERS, appends them to the entry's kernel line in GRUB's editor first. GRUB's
# menu is watched on the serial line, which it also draws on (under UEFI there is no text memory).
grub_entry() {
  local i
  for i in $(seq 240); do grep -q 'ZELK exit-code test of drive 0' "$vm/serial" 2>/dev/null && break; sleep 0.5; done
  grep -q 'ZELK exit-code test of drive 0' "$vm/serial" || { fail "$(basename "$vm"): no GRUB menu" && return 1; }
  for ((i = 0; i < $1; i++)); do vm_keys down; done
  if [ -n "${2:-}" ]; then
    vm_keys e
    for i in $(seq 40); do grep -q 'linux */boot/vmlinuz' "$vm/serial" && break; sleep 0.5; done
    # The editor shows the entry's own line (setparams), a blank one, then the kernel's.
    vm_keys down down end spc $(sed 's/./& /g; s/\./dot/g; s/=/equal/g' <<<"$2") ctrl-x
  else
    vm_keys ret
  fi
}

