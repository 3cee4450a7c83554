# READ VERIFY rate on the disk at 0:0:0:0 (ata_piix on -machine pc, ahci on q35): sg_verify
# (VERIFY(10), which libata turns into READ VERIFY SECTORS, 256 sectors each) against ZELK's CAta
# through the SAT backend (verify_rate), the same number of commands over the same sectors, each
# timed by /timed, in alternating rounds. Then the system calls of each, counted by strace over a
# short and a long run: the difference is what the commands themselves cost.
. /scenarios/lib.sh
wait_devices 0:0:0:0
disk=$(scsi_node 0:0:0:0 block)
count=${ZELK_BENCH_COUNT:-10000}
echo "ZELK-QEMU-BENCH clocksource $(cat /sys/devices/system/clocksource/clocksource0/current_clocksource)"
round=0
while [ $round -lt "${ZELK_BENCH_ROUNDS:-9}" ]; do
  round=$((round + 1))
  took=$(/timed sg_verify --lba=0 --count=$((count * 256)) --bpc=256 "$disk" 2>&1) ||
    echo "ZELK-QEMU-INIT: sg_verify failed: $took"
  echo "ZELK-QEMU-BENCH sg $took"
  took=$(ZELK_BUS=sat:$disk /timed /verify_rate "$count" 2>&1 >/dev/null) ||
    echo "ZELK-QEMU-INIT: verify_rate failed: $took"
  echo "ZELK-QEMU-BENCH zelk $took"
done
for traced in 100 1100; do
  strace -f -c -o /tmp/strace sg_verify --lba=0 --count=$((traced * 256)) --bpc=256 "$disk" ||
    echo "ZELK-QEMU-INIT: sg_verify failed under strace"
  section STRACE "sg $traced" /tmp/strace
  ZELK_BUS=sat:$disk strace -f -c -o /tmp/strace /verify_rate "$traced" >/dev/null ||
    echo "ZELK-QEMU-INIT: verify_rate failed under strace"
  section STRACE "zelk $traced" /tmp/strace
done
