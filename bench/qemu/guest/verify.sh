# READ VERIFY rate on the disk at 0:0:0:0 (ata_piix): sg_verify (VERIFY(10), which libata turns
# into READ VERIFY SECTORS, 256 sectors each) against ZELK's CAta through the SAT backend
# (verify_rate), the same number of commands over the same sectors, five times each, alternating.
. /scenarios/lib.sh
wait_devices 0:0:0:0
disk=$(scsi_node 0:0:0:0 block)
count=${ZELK_BENCH_COUNT:-2000}
uptime_cs() { cut -d' ' -f1 /proc/uptime | tr -d .; }
for round in 1 2 3 4 5; do
  start=$(uptime_cs)
  sg_verify --lba=0 --count=$((count * 256)) --bpc=256 "$disk" || echo "ZELK-QEMU-INIT: sg_verify failed"
  echo "ZELK-QEMU-BENCH sg_verify commands=$count centiseconds=$(($(uptime_cs) - start))"
  start=$(uptime_cs)
  ZELK_BUS=sat:$disk /verify_rate "$count" || echo "ZELK-QEMU-INIT: verify_rate failed"
  echo "ZELK-QEMU-BENCH zelk commands=$count centiseconds=$(($(uptime_cs) - start))"
done
