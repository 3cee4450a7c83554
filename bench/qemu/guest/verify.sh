# READ VERIFY rate on the disk at 0:0:0:0 (ata_piix on -machine pc, ahci on q35): sg_verify
# (VERIFY(10), which libata turns into READ VERIFY SECTORS, 256 sectors each) against ZELK's CAta
# through the SAT backend (verify_rate), the same number of commands over the same sectors, five
# times each, alternating. Then the system calls of each, counted by strace over a short and a long
# run: the difference is what the commands themselves cost.
. /scenarios/lib.sh
wait_devices 0:0:0:0
disk=$(scsi_node 0:0:0:0 block)
count=${ZELK_BENCH_COUNT:-2000}
echo "ZELK-QEMU-BENCH clocksource $(cat /sys/devices/system/clocksource/clocksource0/current_clocksource)"
sg_run() { sg_verify --lba=0 --count=$(($1 * 256)) --bpc=256 "$disk"; }
zelk_run() { ZELK_BUS=sat:$disk /verify_rate "$1" >/dev/null; }
uptime_cs() { cut -d' ' -f1 /proc/uptime | tr -d .; }
for round in 1 2 3 4 5; do
  for program in sg zelk; do
    start=$(uptime_cs)
    ${program}_run "$count" || echo "ZELK-QEMU-INIT: $program failed"
    echo "ZELK-QEMU-BENCH $program commands=$count centiseconds=$(($(uptime_cs) - start))"
  done
done
for traced in 100 1100; do
  strace -f -c -o /tmp/strace sg_verify --lba=0 --count=$((traced * 256)) --bpc=256 "$disk" ||
    echo "ZELK-QEMU-INIT: sg_verify failed under strace"
  section STRACE "sg $traced" /tmp/strace
  ZELK_BUS=sat:$disk strace -f -c -o /tmp/strace /verify_rate "$traced" >/dev/null ||
    echo "ZELK-QEMU-INIT: verify_rate failed under strace"
  section STRACE "zelk $traced" /tmp/strace
done
