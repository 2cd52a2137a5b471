#!/usr/bin/env bash
# The committed application icon is what `zibber-lab icon` makes today.
# Usage: icon-up-to-date.sh ZIBBER_LAB COMMITTED_ICO
set -u
lab=$1
committed=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$lab" icon --out-dir "$dir" || { echo "FAIL: zibber-lab icon failed"; exit 1; }
for side in 16 20 24 32 40 48 64 96 128 256; do
  [ -s "$dir/zibber-$side.png" ] || { echo "FAIL: no $side-pixel image"; exit 1; }
done
if ! cmp -s "$dir/zibber.ico" "$committed"; then
  echo "FAIL: $committed is out of date; regenerate it:"
  echo "  zibber-lab icon --out-dir DIR && cp DIR/zibber.ico $committed"
  exit 1
fi
echo "icon up to date"
