# The pass-through answers of the kernel's ATA translation, for the table in sat-sense.txt: each
# row of this machine's kind goes to the disk at 0:0:0:0 (or the ATAPI device at 1:0:0:0) and
# its answer is printed as "ZELK-QEMU-PROBE <name> status=.. sense=..".
. /scenarios/lib.sh
wait_devices 0:0:0:0 1:0:0:0

kind=${ZELK_MACHINE:-pc}
disk=$(scsi_node 0:0:0:0 scsi_generic)
atapi=$(scsi_node 1:0:0:0 scsi_generic)
grep -v '^#' /scenarios/sat-sense.txt | while read -r machines name target cdb data sense; do
  case ",$machines," in *",$kind,"*) ;; *) continue ;; esac
  case "$target" in disk) node=$disk ;; atapi) node=$atapi ;; *) node=$target ;; esac
  case "$data" in in:*) set -- in "${data#in:}" ;; out:*) set -- out "${data#out:}" ;;
    zero:*) set -- out "$(printf "%0$((2 * ${data#zero:}))d" 0)" ;; *) set -- ;; esac
  answer=$(/sg_probe "$node" "$cdb" "$@" 2>&1)
  echo "ZELK-QEMU-PROBE $name $(echo "$answer" | sed 's/ host=.*sense=/ sense=/; s/ data=.*//')"
done
