# Debian's packages as the boot image and the QEMU guest take them, shared by image/build.sh and
# test/qemu/guest.bash: tools installed when missing (root with apt-get), the kernel of
# linux-image-amd64 unpacked (not installed) with the modules a guest needs, and the static zelk.
# Sourced after the caller defines log (the setup log), work (a scratch folder) and the functions
# skip (this machine cannot) and die (something is wrong).

apt_install() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "$@"
}

# need_commands COMMAND:PACKAGE...: installs the packages of the commands that are missing.
need_commands() {
  local pair missing=()
  for pair in "$@"; do
    [ -e "${pair%%:*}" ] || command -v "${pair%%:*}" >/dev/null || missing+=("${pair#*:}")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null; then
    skip "${missing[*]} not installed, and only root with apt-get can install them here"
  fi
  echo "installing ${missing[*]} (log: $log)"
  { apt_install "${missing[@]}" || { apt-get update && apt_install "${missing[@]}"; }; } >>"$log" 2>&1 ||
    skip "cannot install ${missing[*]}: see $log"
}

# module_closure DIR NAME...: the .ko files of NAME and its dependencies under DIR, dependencies
# first (the package has no modules.dep: the "depends=" of each module's .modinfo says it). A
# name prefixed with ? may be missing from the kernel.
module_closure() {
  local dir=$1 seen=" " files=() name
  shift
  visit() {
    local file dep optional=0 module=${1//-/_}
    [ "${module#\?}" != "$module" ] && optional=1 && module=${module#\?}
    [[ $seen == *" $module "* ]] && return 0
    seen+="$module "
    file=$(find "$dir" -name "$module.ko" -o -name "${module//_/-}.ko" | head -1)
    if [ -z "$file" ]; then
      [ $optional = 1 ] && return 0
      die "the kernel package has no module $module (compressed modules are not handled)"
    fi
    for dep in $(tr '\0' '\n' <"$file" | sed -n 's/^depends=//p' | tr , ' '); do visit "$dep"; done
    files+=("$file")
  }
  for name in "$@"; do visit "$name"; done
  printf '%s\n' "${files[@]}"
}

# fetch_kernel DIR MODULE...: DIR/boot/vmlinuz-*, config-* of the image package that
# linux-image-amd64 depends on today, and DIR/modules/*.ko with DIR/modules/order (the modules
# and what they depend on, each after its dependencies). Kept while DIR/modules/for names the
# same modules. Leaves vmlinuz and config set.
fetch_kernel() {
  local kernel_dir=$1 package file
  shift
  have_kernel() {
    vmlinuz=$(ls "$kernel_dir"/boot/vmlinuz-* 2>/dev/null | head -1)
    [ -n "$vmlinuz" ] && [ "$(cat "$kernel_dir/modules/for" 2>/dev/null)" = "$*" ]
  }
  if ! have_kernel "$@"; then
    kernel_package() { apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }'; }
    package=$(kernel_package)
    if [ -z "$package" ] && [ "$(id -u)" = 0 ]; then
      apt-get update >>"$log" 2>&1
      package=$(kernel_package)
    fi
    [ -n "$package" ] || skip "no kernel to boot: apt-cache depends linux-image-amd64 names no image package"
    echo "fetching the kernel $package (log: $log)"
    if ! (cd "$work" && apt-get download "$package") >>"$log" 2>&1; then
      # Lists older than the mirror name a package it no longer has: refresh them once.
      [ "$(id -u)" = 0 ] && apt-get update >>"$log" 2>&1 && package=$(kernel_package) &&
        (cd "$work" && apt-get download "$package") >>"$log" 2>&1 || skip "cannot download $package: see $log"
    fi
    rm -rf "${kernel_dir:?}"
    mkdir -p "$kernel_dir/modules" "$work/kernel"
    dpkg-deb --fsys-tarfile "$work/${package}"_*.deb | tar -x -C "$kernel_dir" --wildcards './boot/vmlinuz-*' './boot/config-*' ||
      die "cannot unpack $package"
    dpkg-deb --fsys-tarfile "$work/${package}"_*.deb | tar -x -C "$work/kernel" --wildcards \
      './lib/modules/*/kernel/drivers/*' './lib/modules/*/kernel/block/*' './lib/modules/*/kernel/lib/*' \
      './lib/modules/*/kernel/crypto/*' './lib/modules/*/kernel/fs/fat/*' './lib/modules/*/kernel/fs/nls/*' || die "cannot unpack the modules of $package"
    for file in $(module_closure "$work/kernel" "$@"); do
      cp "$file" "$kernel_dir/modules/"
      basename "$file" .ko >>"$kernel_dir/modules/order"
    done
    echo "$*" >"$kernel_dir/modules/for"
    rm -rf "$work/kernel" "$work/${package}"_*.deb
    have_kernel "$@" || die "$package has no kernel image"
  fi
  config=${vmlinuz/vmlinuz-/config-}
}

# build_static SRC DIR TARGET...: the static zelk and helpers built in DIR (Release). Builds
# of the same DIR wait for each other.
build_static() {
  local src=$1 dir=$2
  shift 2
  mkdir -p "$dir"
  {
    flock 9
    cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DZELK_STATIC=ON -DZELK_TESTS=OFF -DZELK_BENCH=OFF &&
      cmake --build "$dir" -j2 --target "$@"
  } 9>"$dir.lock" >>"$log" 2>&1 || die "the static zelk does not build: see the end of $log"
}
