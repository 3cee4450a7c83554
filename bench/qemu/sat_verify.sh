#!/usr/bin/env bash
# READ VERIFY commands per second through the kernel, on both of QEMU's ATA controllers: one VM
# run each of -machine pc (ata_piix) and -machine q35 (ahci, the disk on its first port). In each,
# ZELK's CAta through the SAT backend (ZELK_BUS=sat:..., bench/qemu/verify_rate.cpp) and Debian's
# sg_verify take turns, nine rounds each by default, 256 sectors per command over the same
# sectors, each run timed in the guest to the microsecond (bench/qemu/timed.cpp); the best round of
# each counts (process start included). Then the system calls per command of each, counted by
# strace in the guest (bench/qemu/guest/verify.sh). Target: ZELK at least 1.0 times sg_verify's
# rate on both. Uses the QEMU check's guest (test/qemu/guest.bash): run as root (it installs QEMU
# and fetches the kernel like the check does).
#   bench/qemu/sat_verify.sh [BUILD-DIR [COMMANDS [ROUNDS]]]   (default build-ci, 10000 commands, 9 rounds)
set -uo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$src/build-ci}" && pwd)
count=${2:-10000}
rounds=${3:-9}
target=1.00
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

# The strace -c table of one traced run, as "name calls" lines.
traced_calls() { # SERIAL PROGRAM COMMANDS
  sed -n "/^ZELK-QEMU-STRACE $2 $3\$/,/^ZELK-QEMU-END/p" "$1" |
    awk '$NF ~ /^[a-z_0-9]+$/ && $4 ~ /^[0-9]+$/ && $NF != "total" && $NF != "syscall" { print $NF, $4 }'
}
# System calls per command: the long traced run less the short one, over the commands between.
per_command() { # SERIAL PROGRAM
  join -a 1 -a 2 -e 0 -o 0,1.2,2.2 <(traced_calls "$1" "$2" 1100 | sort) <(traced_calls "$1" "$2" 100 | sort) |
    awk '{ n = ($2 - $3) / 1000; if (n >= 0.005) { printf " %s %.2f", $1, n; total += n } }
         END { printf "  (total %.2f)\n", total }'
}

below=0
for machine in pc q35; do
  controller=$([ $machine = pc ] && echo ata_piix || echo ahci)
  truncate -s $((count * 256 * 512 + 1048576)) "$work/disk.img"
  serial=$work/serial-$machine
  timeout 1800 qemu-system-x86_64 -machine $machine -accel tcg -m 256 -no-reboot -nographic -net none \
    -kernel "$vmlinuz" -initrd "$initrd" \
    -append "console=ttyS0 quiet panic=-1 ZELK_SCRIPT=verify ZELK_LIMIT=1700 ZELK_BENCH_COUNT=$count ZELK_BENCH_ROUNDS=$rounds ZELK_MODULES=$guest_module_list" \
    -drive "if=none,id=d0,file=$work/disk.img,format=raw" -device "ide-hd,drive=d0,bus=ide.0,unit=0,model=TALVERO TN60102AY" \
    </dev/null 2>&1 | tr -d '\r' >"$serial"
  grep '^ZELK-QEMU-INIT' "$serial"
  rounds_of() { sed -n "s/^ZELK-QEMU-BENCH $1 microseconds=\([0-9]*\)\$/\1/p" "$serial" | sort -n | paste -sd' '; }
  sg=$(rounds_of sg)
  zelk=$(rounds_of zelk)
  [ -n "$sg" ] && [ -n "$zelk" ] || { tail -30 "$serial" >&2; die "the $machine guest gave no timings"; }
  echo "-machine $machine ($controller, guest clock source $(sed -n 's/^ZELK-QEMU-BENCH clocksource //p' "$serial")):"
  awk -v n="$count" -v sg="$sg" -v z="$zelk" -v target=$target 'BEGIN {
    split(sg, s, " "); split(z, k, " ")
    printf "  sg_verify: %d commands in %.3f s, %.1f per second, %.1f us each\n", n, s[1] / 1e6, n * 1e6 / s[1], s[1] / n
    printf "  zelk:      %d commands in %.3f s, %.1f per second, %.1f us each\n", n, k[1] / 1e6, n * 1e6 / k[1], k[1] / n
    printf "  all rounds, fastest first, us per command: sg_verify"; for (i = 1; i in s; i++) printf " %.1f", s[i] / n
    printf "; zelk"; for (i = 1; i in k; i++) printf " %.1f", k[i] / n; printf "\n"
    printf "  ratio zelk / sg_verify: %.2f (target: at least %.2f)\n", s[1] / k[1], target
    exit (s[1] / k[1] < target) }' || below=$((below + 1))
  echo "  system calls per command, sg_verify:$(per_command "$serial" sg)"
  echo "  system calls per command, zelk:     $(per_command "$serial" zelk)"
done
[ $below = 0 ] && echo "both machines at the target" || echo "below the target on $below machine(s)"
