#!/bin/bash
# Pairs of simultaneous `zelk S C` runs on one state directory. Every run that exits 0 must have its
# records in `zelkbay dump` afterwards; every other run must have been refused at once with exit 250
# and one line naming the holder. Prints the figures; exit 0 when nothing was lost.
#   bench/state_pairs.sh BUILD_DIR [PAIRS]      (PAIRS defaults to 100)
set -u
bin=${1:?usage: state_pairs.sh BUILD_DIR [PAIRS]}
pairs=${2:-100}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

cat >"$dir/bay.toml" <<'BAY'
[machine]
pace = "instant"
clock = "2026-12-12 09:30:00"
state = "state"

[[drive]]
slot = 0
model = "TALVERO TN60102AY"
serial = "      TV0A12345678"
sectors = 2000000
timing = "zero"
BAY
run() { ZELK_BAY="$dir/bay.toml" "$bin/zelk" S C </dev/null >/dev/null 2>"$1"; }
records() { "$bin/zelkbay" dump "$dir/bay.toml" | grep -o '"where"' | wc -l; }

# What one run leaves in the drive's test log, counted alone first.
run "$dir/err" || { echo "a single run failed: $(cat "$dir/err")"; exit 1; }
per_run=$(records)
rm -rf "$dir/state"

ok=0 refused=0 other=0
for ((i = 0; i < pairs; i++)); do
    run "$dir/err.a" &
    a=$!
    run "$dir/err.b" &
    b=$!
    wait $a; status_a=$?
    wait $b; status_b=$?
    for side in "a $status_a" "b $status_b"; do
        set -- $side
        err="$dir/err.$1"
        if [ "$2" -eq 0 ]; then
            ok=$((ok + 1))
        elif [ "$2" -eq 250 ] && [ "$(wc -l <"$err")" -eq 1 ] &&
            grep -q "^zelk: the state directory .* of the bay .* is in use by .* (another run on it); nothing was run$" "$err"; then
            refused=$((refused + 1))
        else
            other=$((other + 1))
            echo "unexpected: status $2: $(head -c 300 "$err")"
        fi
    done
done
kept=$(records)
expected=$((ok * per_run))
echo "pairs=$pairs runs=$((2 * pairs)) exit0=$ok refused250=$refused other=$other records_per_run=$per_run records_kept=$kept records_expected=$expected lost=$((expected - kept))"
[ "$other" -eq 0 ] && [ "$kept" -eq "$expected" ]
