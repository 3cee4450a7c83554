#!/usr/bin/env bash
# The Debian package as a technician installs it: `cpack -G DEB` in the build directory, then
# `apt-get install ./zelk_*.deb` on this machine, zelk, zelkbay and the manual page used from
# there, and the package removed again. It changes the machine's installed packages, so CI runs it
# (as root), not ctest.
# Usage: test/package/deb.sh [BUILD-DIR]    (default: build)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
[ "$(id -u)" = 0 ] || { echo "deb.sh: run it as root: it installs the package" >&2; exit 1; }
if dpkg -s zelk >/dev/null 2>&1; then
  echo "deb.sh: a zelk package is installed already; it is left alone and nothing is checked" >&2
  exit 1
fi
need=()
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)  # the package's library dependencies
command -v man >/dev/null || need+=(man-db)
if ((${#need[@]})); then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
remove() { DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq zelk >/dev/null 2>&1 || true; }
trap remove EXIT

cd "$build"
rm -f zelk_*.deb
cpack -G DEB >/dev/null
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./zelk_*.deb >/dev/null 2>"$build/apt.log" ||
  { cat "$build/apt.log" >&2; fail "apt-get install ./zelk_*.deb"; exit 1; }

[ "$(command -v zelk)" = /usr/sbin/zelk ] || fail "zelk is not /usr/sbin/zelk but '$(command -v zelk)'"
[ "$(command -v zelkbay)" = /usr/bin/zelkbay ] || fail "zelkbay is not /usr/bin/zelkbay"
status=0
out=$(zelk S X </dev/null 2>&1) || status=$?
[ "$status" = 245 ] || fail "zelk S X: exit $status, expected 245"
[[ $out == *"Parameter Error! Please input correct parameters."* ]] || fail "zelk S X printed '$out'"
zelkbay default | grep -q '^\[\[drive\]\]' || fail "zelkbay default printed no bay"
page=$(man -w zelk 2>&1) || true
[ "$page" = /usr/share/man/man8/zelk.8.gz ] ||
  fail "man -w zelk: '$page' (does /etc/dpkg/dpkg.cfg.d leave out /usr/share/man?)"
page=$(man -w zelkbay 2>&1) || true
[ "$page" = /usr/share/man/man1/zelkbay.1.gz ] || fail "man -w zelkbay: '$page'"
{ [ -f /usr/share/doc/zelk/README.md ] && [ -f /usr/share/doc/zelk/docs/screens/drive-list.svg ]; } ||
  fail "the documentation is not under /usr/share/doc/zelk"
depends=$(dpkg-query -W -f '${Depends}' zelk)
for library in libc6 libstdc++6 libtomlplusplus3; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq zelk >/dev/null 2>&1 || fail "apt-get purge zelk"
{ [ ! -e /usr/sbin/zelk ] && [ ! -e /usr/share/man/man8/zelk.8.gz ] && [ ! -e /usr/share/doc/zelk ]; } ||
  fail "files left behind after removal"
if ((failures)); then exit 1; fi
echo "deb: zelk_*.deb installs, runs (zelk S X: 245), has its manual page, and removes cleanly"
