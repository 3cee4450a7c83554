# Shared by the scenario scripts that the guest's init runs with busybox sh (ZELK_SCRIPT=name).
# Everything the host parses goes to the console between marker lines:
#   ZELK-QEMU-<KIND> <name> ... ZELK-QEMU-END    KIND: STDERR, SCREEN, SMARTCTL, ...
#   ZELK-QEMU-EXIT <name>=<status>
export PATH=/bin

# scsi_node H:C:T:L block|scsi_generic: the device node of the SCSI device at that address. The
# sd driver probes asynchronously, so names like sda say nothing about the position.
scsi_node() {
  for node in /sys/bus/scsi/devices/$1/$2/*; do [ -e "$node" ] && echo "/dev/${node##*/}"; done
}

# scsi_names: one line "ZELK-QEMU-NAMES H:C:T:L=name ..." naming the block node of every SCSI
# device that has one, for the host to read the kernel's names
scsi_names() {
  names=ZELK-QEMU-NAMES
  for device in /sys/bus/scsi/devices/*:*:*:*; do
    for node in "$device"/block/*; do [ -e "$node" ] && names="$names ${device##*/}=${node##*/}"; done
  done
  echo "$names"
}

# wait_devices ADDRESS...: until each address has its sg node, and a block node where it has
# one after probing (at most 20 s)
wait_devices() {
  tries=0
  for address in "$@"; do
    while [ $tries -lt 200 ] && { [ -z "$(scsi_node "$address" scsi_generic)" ] ||
      { [ "$(cat /sys/bus/scsi/devices/"$address"/type 2>/dev/null)" = 0 ] && [ -z "$(scsi_node "$address" block)" ]; }; }; do
      usleep 100000
      tries=$((tries + 1))
    done
  done
  [ $tries -lt 200 ] || echo "ZELK-QEMU-INIT: not every device appeared: $*"
}

section() { # KIND NAME FILE
  echo "ZELK-QEMU-$1 $2"
  if [ -s "$3" ]; then
    cat "$3"
    [ -n "$(tail -c 1 "$3")" ] && echo
  fi
  echo "ZELK-QEMU-END"
}

# mark DEVICE: CHECK POWER MODE (E5h), a command neither ZELK nor the kernel sends, so that
# QEMU's command trace shows where a run begins and ends on that drive.
mark() {
  /sg_probe "$1" 85062000000000000000000000a0e500 >/dev/null || echo "ZELK-QEMU-INIT: no marker on $1"
}

# zrun NAME BUS ARGS KEYS [PROGRAM...]: one zelk run with ZELK_BUS=BUS, ARGS separated by commas,
# KEYS its standard input in hexadecimal; PROGRAM (with its arguments) runs zelk.
zrun() {
  name=$1 bus=$2 args=$3 hex=$4
  shift 4
  printf "$(echo "$hex" | sed 's/../\\x&/g')" >/tmp/keys
  rm -f /tmp/screen
  ZELK_BUS=$bus ZELK_SCREEN_DUMP=/tmp/screen timeout -s KILL 240 "$@" /zelk $(echo "$args" | tr , ' ') \
    </tmp/keys >/tmp/stdout 2>/tmp/stderr
  status=$?
  section STDERR "$name" /tmp/stderr
  section SCREEN "$name" /tmp/screen
  echo "ZELK-QEMU-EXIT $name=$status"
}
