#!/usr/bin/env bash
# Chaos soak: RUNS runs of `zelk S C`, each on a bay drawn from SEED with random faults (reject,
# hang, hang_seconds, faulty, unreadable, buffer, log_readback, odd sense_location, attributes,
# error-log entries, SMART status, size, model). Each run is checked:
#   - it ends (within LIMIT seconds of wall time; the simulated clock bounds every wait) with an
#     exit status of the exit-code mode's table, no signal, nothing on standard error;
#   - the test log record `zelkbay dump` shows carries the code the status reports (no record for
#     240..242);
#   - nothing is written to the drive but bad blocks the records list (WRITE SECTORS, one sector,
#     LBA addressing) and the record at its place: vendor log page A0h, or the reserved area the
#     drive accepted and kept (ZELK_TRACE).
# Prints the runs, the statuses seen and every violation; exits 1 if there was one.
#
#   bench/chaos_soak.sh [RUNS [SEED [JOBS]]]      defaults: 10000 runs, seed 1, 2 jobs
#   ZELK_BIN=build-ci bench/chaos_soak.sh 200 7   (ZELK_BIN: the build folder, default build)
#   LIMIT=300 KEEP=1 ...                           (wall-time limit of a run; KEEP=1 keeps the
#                                                   folders of runs with a violation)
#   bench/chaos_soak.sh --one RUNSEED              (one run again, its folder kept)
# Runs niced; each job runs one zelk at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${ZELK_BIN:-build}" && pwd)
limit=${LIMIT:-300}

# ---- the bay of one run ----

# Opcodes (and SMART subcommands) the program sends.
commands=(10 20 40 70 91 B0 B0/D0 B0/D1 B0/D8 B0/DA C1 C2 64 E4 E8 EC EF FB FC FD)
mapfile -t patterns < <("$bin/zelkbay" models | sed -n 's/.*pattern=//p')

# The generators set R rather than print it: a command substitution is a subshell, and bash
# reseeds RANDOM there, so the bay would no longer follow from the seed.
pick() {
  local -n list=$1
  R=${list[RANDOM % ${#list[@]}]}
}
draw() { R=$(((RANDOM << 15 | RANDOM) % $1)); } # 0 .. n-1, over 30 bits

model() {
  case $((RANDOM % 20)) in
    0) R="OTHERCO HD$((RANDOM % 9000))" ;;  # another supplier
    1) R="TALVERO ZZ$((RANDOM % 90))00AT" ;; # a maker drive no row names
    *)
      pick patterns
      while [[ $R == *x* ]]; do R=${R/x/$((RANDOM % 10))}; done
      if ((RANDOM % 3 == 0)); then R+=" H$((RANDOM % 10))"; fi
      ;;
  esac
}

# The TOML array of `items`, in R.
array() {
  local IFS=,
  R="[${items[*]}]"
}

command_list() {
  local n=$1 i items=()
  for ((i = 0; i < n; i++)); do
    pick commands
    items+=("\"$R\"")
  done
  array
}

attributes() {
  local n=$((1 + RANDOM % 30)) first=$((RANDOM % 255)) i value threshold items=()
  for ((i = 0; i < n; i++)); do
    value=$((RANDOM % 256)) threshold=$((RANDOM % 256))
    if ((RANDOM % 2)); then threshold=$((value > 2 ? value - RANDOM % 3 : 0)); fi # at or near the value
    draw 1000000000
    items+=("{ id = $(((first + i) % 255 + 1)), flags = $((RANDOM % 65536)), value = $value, worst = $((RANDOM % 256)), raw = $R, threshold = $threshold }")
  done
  array
}

log_entries() {
  local n=$1 i info items=()
  for ((i = 0; i < n; i++)); do
    draw 1000000
    info=$R
    draw 100000000
    items+=("{ key = $((RANDOM % 16)), asc = $((RANDOM % 256)), ascq = $((RANDOM % 256)), info = $info, sensor = $((RANDOM % 200 - 100)), seconds = $R }")
  done
  array
}

# The bay of run SEED, on standard output.
bay() {
  RANDOM=$1
  local sectors i n items
  case $((RANDOM % 4)) in
    0) sectors=$((1 + RANDOM % 4096)) ;;
    1) draw 200000 && sectors=$((300000 + R)) ;;
    *) draw 2000000 && sectors=$((1 + R)) ;;
  esac
  printf '[machine]\npace = "instant"\nclock = "2026-12-12 09:30:00"\nstate = "state"\n\n'
  if ((RANDOM % 50 == 0)); then return; fi # no drive at all
  echo "[[drive]]"
  echo "slot = $((RANDOM % 25 == 0 ? 1 : 0))"
  model
  echo "model = \"$R\""
  draw 10000000
  echo "serial = \"      TV0A$((RANDOM % 10))$R\""
  echo "sectors = $sectors"
  if ((RANDOM % 2)); then echo 'timing = "zero"'; fi
  if ((RANDOM % 8 == 0)); then
    if ((RANDOM % 2)); then echo 'smart = "exceeded"'; else echo 'smart = "unsupported"'; fi
  fi
  n=$((RANDOM % 3 ? 0 : 1 + RANDOM % 12)) items=()
  for ((i = 0; i < n; i++)); do
    draw "$sectors"
    items+=("$R")
  done
  if ((n)); then array && echo "unreadable = $R"; fi
  n=$((RANDOM % 4 ? 0 : 1 + RANDOM % 4)) items=()
  for ((i = 0; i < n; i++)); do
    draw "$sectors"
    items+=("{ lba = $R, key = $((RANDOM % 16)), asc = $((RANDOM % 256)) }")
  done
  if ((n)); then array && echo "faulty = $R"; fi
  if ((RANDOM % 5 == 0)); then command_list $((1 + RANDOM % 3)) && echo "reject = $R"; fi
  if ((RANDOM % 8 == 0)); then
    command_list 1 && echo "hang = $R"
    if ((RANDOM % 2)); then echo "hang_seconds = $((RANDOM % 200))"; fi
  fi
  if ((RANDOM % 8 == 0)); then echo 'buffer = "shifted"'; fi
  if ((RANDOM % 8 == 0)); then echo 'log_readback = "corrupt"'; fi
  if ((RANDOM % 4 == 0)); then echo "sense_location = [$((RANDOM % 256)), $((RANDOM % 256)), $((RANDOM % 256))]"; fi
  if ((RANDOM % 4 == 0)); then attributes && echo "attributes = $R"; fi
  if ((RANDOM % 6 == 0)); then log_entries $((RANDOM % 5)) && echo "log31 = $R"; fi
  if ((RANDOM % 6 == 0)); then log_entries $((RANDOM % 5)) && echo "log32 = $R"; fi
}

# ---- the checks of one run ----

# The violations of the run in folder DIR that ended with STATUS, one a line.
check() {
  local dir=$1 status=$2
  case $status in
    0 | 1 | 3 | 4 | 5 | 6 | 7 | 8 | 48 | 49 | 152 | 153 | 240 | 241 | 242 | 243 | 244 | 246) ;;
    124) echo "did not end within $limit s" ;;
    *) echo "exit status $status outside the table" ;;
  esac
  if [[ -s $dir/stderr ]]; then echo "standard error: $(head -c 200 "$dir/stderr" | tr '\n' ' ')"; fi
  if ! "$bin/zelkbay" dump "$dir/bay.toml" >"$dir/dump" 2>"$dir/dump.err"; then
    echo "zelkbay dump failed: $(head -c 200 "$dir/dump.err")"
    return
  fi
  # The records as "where cl ch dh sc hex", then the trace, through one awk program.
  grep -o '"where": "[a-z0-9-]*", "cl": [0-9]*, "ch": [0-9]*, "dh": [0-9]*, "sc": [0-9]*, "bytes": "[0-9a-f]*"' \
    "$dir/dump" | sed 's/[",:]//g; s/where //; s/ cl / /; s/ ch / /; s/ dh / /; s/ sc / /; s/ bytes / /' \
    >"$dir/records" || true
  local fdRefused
  fdRefused=$(grep -E '^(reject|hang) = ' "$dir/bay.toml" | grep -c '"FD"' || true)
  awk -v status="$status" -v fdRefused="$fdRefused" '
    function num(h,   i, v) {
      v = 0
      h = toupper(h)
      for (i = 1; i <= length(h); i++) v = v * 16 + index("0123456789ABCDEF", substr(h, i, 1)) - 1
      return v
    }
    function byte(s, at) { return num(substr(s, 2 * at + 1, 2)) }
    FILENAME == ARGV[1] {
      where[++records] = $1
      place[records] = $2 " " $3 " " $4 " " $5
      body = $1 == "page-a0" ? 10 : 4
      code[records] = byte($6, body + 73) * 256 + byte($6, body + 74)
      n = byte($6, body + 107)
      if (n > 10) n = 10
      for (i = 0; i < n; i++) {
        e = body + 108 + 16 * i  # the registers read back: Error, SC, SN, CL, CH, DH, Status
        listed[byte($6, e + 14) % 16 * 16777216 + byte($6, e + 13) * 65536 + byte($6, e + 12) * 256 + byte($6, e + 11)] = 1
      }
      next
    }
    $2 ~ /^slot=/ {
      delete r
      for (i = 3; i <= NF; i++) {
        split($i, kv, "=")
        r[kv[1]] = kv[2]
      }
      op = num(r["cmd"])
      if (op == 48 || op == 49) {  # WRITE SECTORS
        lba = num(r["dh"]) % 16 * 16777216 + num(r["ch"]) * 65536 + num(r["cl"]) * 256 + num(r["sn"])
        if (r["cnt"] != "01" || int(num(r["dh"]) / 16) != 14 || !(lba in listed))
          print "WRITE SECTORS at " lba " not of a listed bad block: " $0
      } else if (r["cmd"] == "64") {
        if (r["fea"] != "A0") print "vendor log page " r["fea"] " written: " $0
      } else if (r["cmd"] == "FD") {
        key = num(r["cl"]) " " num(r["ch"]) " " num(r["dh"]) " " num(r["cnt"])
        kept = 0
        for (i = 1; i <= records; i++) if (where[i] == "reserved" && place[i] == key) kept = 1
        if (!kept && !fdRefused) print "reserved area written away from the log record place: " $0
      } else if ((op >= 50 && op <= 63) || r["cmd"] ~ /^(92|C5|CA|CB|CE|E9|F4)$/ || (r["cmd"] == "B0" && r["fea"] == "D6")) {
        print "medium-writing command sent: " $0
      }
    }
    END {
      if (status >= 240 && status <= 242 && records > 0) print "a record written for status " status
      if (status <= 153 && status != 152) {
        if (records == 0) {
          print "no test log record for status " status
          exit
        }
        last = code[records]
        group = int(last / 256)
        if (status == 0 && last != 45056) printf "record code %04X for status 0\n", last  # B000h
        if (status != 0 && (last % 256 != status || (group != 161 && group != 177)))     # A1h, B1h
          printf "record code %04X for status %d\n", last, status
      }
    }
  ' "$dir/records" "$dir/trace"
}

# One run in a fresh folder: prints "RUNSEED STATUS", then its violations as "RUNSEED ! TEXT".
run_one() {
  local seed=$1 dir status found
  dir=$(mktemp -d "${TMPDIR:-/tmp}/zelk-soak.XXXXXX")
  bay "$seed" >"$dir/bay.toml"
  set +e
  ZELK_BAY="$dir/bay.toml" ZELK_TRACE="$dir/trace" timeout "$limit" "$bin/zelk" S C \
    </dev/null >/dev/null 2>"$dir/stderr"
  status=$?
  set -e
  touch "$dir/trace"
  echo "$seed $status"
  found=$(check "$dir" "$status")
  if [[ -n $found ]]; then
    sed "s|^|$seed ! |" <<<"$found"
    if [[ ${KEEP:-0} == 1 ]]; then
      echo "$seed ! kept in $dir"
      return
    fi
  fi
  rm -rf "$dir"
}

if [[ ${1:-} == --one ]]; then
  KEEP=1 run_one "${2:?usage: bench/chaos_soak.sh --one RUNSEED}"
  exit
fi

runs=${1:-10000} seed=${2:-1} jobs=${3:-2}
renice -n 10 -p $$ >/dev/null # a shared machine: every run below inherits it
out=$(mktemp -d "${TMPDIR:-/tmp}/zelk-soak-out.XXXXXX")
start=$SECONDS
for ((job = 0; job < jobs; job++)); do
  (for ((i = job; i < runs; i += jobs)); do run_one $((seed * 1000003 + i)); done >"$out/job$job") &
done
wait
cat "$out"/job* >"$out/all"
done_runs=$(grep -vc ' ! ' "$out/all" || true)
violations=$(grep -c ' ! ' "$out/all" || true)
echo "runs: $done_runs (seed $seed, $jobs jobs, $((SECONDS - start)) s)"
echo "statuses seen:"
grep -v ' ! ' "$out/all" | awk '{print $2}' | sort -n | uniq -c | awk '{printf "  %s: %s\n", $2, $1}'
echo "violations: $violations"
grep ' ! ' "$out/all" | head -50 || true
rm -rf "$out"
((violations == 0))
