#!/usr/bin/env bash
# Fuzzes one target for a while: fuzz/run.sh NAME SECONDS [libFuzzer options...]
# NAME is a file of fuzz/ without .cpp (bay_file, drive_data, key_decoder, state_file). Needs the
# fuzz preset's build (cmake --preset fuzz && cmake --build --preset fuzz). Runs niced, one job.
# New inputs go to build-fuzz/corpus/NAME (the seeds in fuzz/corpus/NAME are only read); a finding
# is saved as build-fuzz/findings/NAME-crash-..., and can be replayed with
#   build-fuzz/fuzz/fuzz_NAME FILE
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: fuzz/run.sh NAME SECONDS [options]}
seconds=${2:?usage: fuzz/run.sh NAME SECONDS [options]}
shift 2
binary=build-fuzz/fuzz/fuzz_$name
[[ -x $binary ]] || { echo "no $binary: build the fuzz preset first" >&2; exit 2; }
mkdir -p "build-fuzz/corpus/$name" build-fuzz/findings
exec nice -n 10 "$binary" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="build-fuzz/findings/$name-" "$@" "build-fuzz/corpus/$name" "fuzz/corpus/$name"
