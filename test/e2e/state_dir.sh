#!/bin/bash
# The state directory and bad inputs through the built programs: simultaneous runs lose nothing
# (a few pairs here; bench/state_pairs.sh runs 100), a run that writes nothing leaves the drive's
# file byte for byte, a damaged file is refused at its position and left alone, a drive's records
# follow its identity, and each unusable `state`, deep key, device or FIFO gives exit 250 and one
# line with nothing written.
set -u
bin="$ZELK_BIN"
dir=$(mktemp -d)
out=$(mktemp -d)
trap 'rm -rf "$dir" "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

bash "$ZELK_SRC/bench/state_pairs.sh" "$bin" 6 || fail "simultaneous runs"

bay() {  # bay STATE SERIAL
    printf '[machine]\npace = "instant"\nclock = "2026-12-12 09:30:00"\nstate = %s\n\n' "$1"
    printf '[[drive]]\nslot = 0\nmodel = "TALVERO TN60102AY"\nserial = "%s"\nsectors = 2000000\ntiming = "zero"\n' "$2"
}
zelk() { ZELK_BAY="$dir/bay.toml" "$bin/zelk" "$@" </dev/null >/dev/null 2>"$out/err"; }
records() { "$bin/zelkbay" dump "$dir/bay.toml" | grep -o '"where"' | wc -l; }
snapshot() { find "$dir" -printf '%p %y %s %T@\n' | sort; }
one_line_250() {  # one_line_250 WHAT STATUS
    [ "$2" -eq 250 ] || fail "$1: status $2"
    [ "$(wc -l <"$out/err")" -eq 1 ] || fail "$1: not one line: $(head -c 300 "$out/err")"
}

bay '"state"' A >"$dir/bay.toml"
zelk S C || fail "first run: $(cat "$out/err")"
file="$dir/state/TALVERO_TN60102AY+A+2000000.toml"
[ -f "$file" ] || fail "no file named by the drive: $(ls "$dir/state")"
cp "$file" "$out/kept"
zelk S X; [ $? -eq 245 ] || fail "S X status"
cmp -s "$file" "$out/kept" || fail "S X changed the state file"

# One stray byte: refused at its position, by zelk and zelkbay dump, and never rewritten.
printf 'x' >>"$file"
cp "$file" "$out/damaged"
zelk S X; one_line_250 "damaged file" $?
grep -q "^$file:[0-9]*:[0-9]*: " "$out/err" || fail "damaged: $(cat "$out/err")"
"$bin/zelkbay" dump "$dir/bay.toml" >/dev/null 2>&1; [ $? -eq 250 ] || fail "dump of a damaged file"
cmp -s "$file" "$out/damaged" || fail "the damaged file was changed"
cp "$out/kept" "$file"

# Another serial: another drive, which starts empty; the first one's records come back with it.
before=$(records)
bay '"state"' B >"$dir/bay.toml"
[ "$(records)" -eq 0 ] || fail "another drive did not start empty"
zelk S C || fail "second drive: $(cat "$out/err")"
bay '"state"' A >"$dir/bay.toml"
[ "$(records)" -eq "$before" ] || fail "first drive's records: $(records), were $before"
cmp -s "$file" "$out/kept" || fail "first drive's file changed while it was away"

# Unusable state directories: refused at start, one line, nothing written anywhere.
echo mine >"$dir/notes.txt"
ln -s "$dir/nowhere" "$dir/dangling"
ln -s "$dir/loop" "$dir/loop"
for state in '"notes.txt"' '"notes.txt\u0000"' '"dangling"' '"loop"' '"/proc/self"' '"/dev/null"'; do
    bay "$state" A >"$dir/bay.toml"
    before=$(snapshot)
    zelk S C; one_line_250 "state $state" $?
    [ "$(snapshot)" = "$before" ] || fail "state $state: something was written"
done
[ "$(cat "$dir/notes.txt")" = mine ] || fail "notes.txt overwritten"

# A directory the user cannot write to (root writes anywhere, so as nobody where that can be run).
mkdir "$dir/readonly"
chmod 755 "$dir"
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && as_nobody "$bin/zelkbay" default >/dev/null 2>&1; then
    bay '"readonly"' A >"$dir/bay.toml"
    before=$(snapshot)
    ZELK_BAY="$dir/bay.toml" as_nobody "$bin/zelk" S C </dev/null >/dev/null 2>"$out/err"; one_line_250 "read-only" $?
    grep -q "readonly of the bay .* cannot be written: zelk.lock: Permission denied$" "$out/err" || fail "read-only: $(cat "$out/err")"
    [ "$(snapshot)" = "$before" ] || fail "read-only: something was written"
fi

# Bay files that would crash or hang a parser: zelk and zelkbay check refuse them in one line.
{ printf 'a.%.0s' $(seq 39999); echo 'a = 1'; } >"$dir/deep.toml"
mkfifo "$dir/fifo"
for file in "$dir/deep.toml" /dev/zero "$dir/fifo"; do
    before=$(snapshot)
    ZELK_BAY="$file" timeout 20 "$bin/zelk" S C </dev/null >/dev/null 2>"$out/err"; one_line_250 "zelk $file" $?
    timeout 20 "$bin/zelkbay" check "$file" 2>"$out/err"; one_line_250 "check $file" $?
    grep -q "^$file:[0-9]*:[0-9]*: " "$out/err" || fail "$file: $(cat "$out/err")"
    [ "$(snapshot)" = "$before" ] || fail "$file: something was written"
done
echo ok
