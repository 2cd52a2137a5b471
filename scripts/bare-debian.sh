#!/usr/bin/env bash
# Checks that a bare Debian machine goes from a clone to green with the test
# command alone: makes a minimal Debian 12 system in a folder (debootstrap's
# smallest variant, plus git and certificates), clones this repository's
# committed HEAD into it and runs CI's command there as root with no display,
# so every package the project needs must come from its own set-up.
#   bash scripts/bare-debian.sh [DIR]     (default /var/tmp/zibber-bare-debian)
# Needs root and Debian's mirror; takes about 20 minutes and 5 GB. DIR is
# made anew each time; a DIR this script did not make is left alone.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(realpath -m "${1:-/var/tmp/zibber-bare-debian}")
mirror=http://deb.debian.org/debian
marker=.zibber-bare-debian

[ "$(id -u)" -eq 0 ] || { echo "bare-debian: run as root (it uses debootstrap, chroot and mount)" >&2; exit 2; }
case "$dir" in /) echo "bare-debian: DIR must not be /" >&2; exit 2 ;; esac
if [ -e "$dir" ]; then
  [ -f "$dir/$marker" ] || { echo "bare-debian: $dir exists and was not made by this script" >&2; exit 2; }
  if grep -q " $dir/" /proc/mounts; then
    echo "bare-debian: something is still mounted under $dir; unmount it first" >&2
    exit 2
  fi
  rm -rf "$dir"
fi
command -v debootstrap >/dev/null || {
  apt-get update -qq >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
}

echo "bare-debian: making a minimal Debian 12 in $dir"
mkdir -p "$dir"
touch "$dir/$marker"
debootstrap --variant=minbase --include=git,ca-certificates bookworm "$dir" "$mirror" >"$dir.debootstrap.log" 2>&1 ||
  { echo "bare-debian: debootstrap failed; see $dir.debootstrap.log" >&2; exit 1; }
cp /etc/resolv.conf "$dir/etc/resolv.conf"
git clone -q "$root" "$dir/root/zibber"

# Only file systems of its own: no folder of this machine is bound into the
# tree, so removing the tree can never reach this machine's devices.
unmount() {
  umount "$dir/dev/shm" 2>/dev/null || true
  umount "$dir/dev/pts" 2>/dev/null || true
  umount "$dir/proc" 2>/dev/null || true
}
trap unmount EXIT
mount -t proc proc "$dir/proc"
mkdir -p "$dir/dev/pts" "$dir/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$dir/dev/pts"
mount -t tmpfs -o mode=1777 shm "$dir/dev/shm"

echo "bare-debian: running .ci/run in it (log: $dir.ci.log)"
status=0
chroot "$dir" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb CI=true \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  bash -c 'cd /root/zibber && bash .ci/run' >"$dir.ci.log" 2>&1 || status=$?
tail -n 1 "$dir.ci.log"
echo "bare-debian: .ci/run ended with status $status"
exit "$status"
