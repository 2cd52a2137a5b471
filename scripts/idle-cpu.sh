#!/usr/bin/env bash
# What the toy costs at rest: starts zibber.exe under Wine on a private
# virtual display, lets its three balls fall and come to rest, then reads the
# processor time of its process from /proc over a window of seconds and prints
# it as a share of one core (and the Wine server's share beside it).
#   bash scripts/idle-cpu.sh [SETTLE_SECONDS] [WINDOW_SECONDS]   (default 15 20)
# Builds build/windows/zibber.exe when it is missing.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
settle=${1:-15}
window=${2:-20}
for n in "$settle" "$window"; do
  case "$n" in ''|*[!0-9]*) echo "idle-cpu: seconds must be whole numbers" >&2; exit 2 ;; esac
done
[ "$window" -gt 0 ] || { echo "idle-cpu: the window must last at least a second" >&2; exit 2; }
exe="$root/build/windows/zibber.exe"
if [ ! -x "$exe" ]; then
  cmake --preset windows >/dev/null && cmake --build --preset windows --target zibber >/dev/null
fi

. scripts/lib/wine-env.sh
trap zb_wine_down EXIT
unset DISPLAY
zb_wine_up "$root/build/windows"
zb_toy_start "$exe"
toy=$zb_toy
sleep "$settle"
kill -0 "$toy" 2>/dev/null || { echo "idle-cpu: zibber.exe ended early" >&2; exit 1; }

# The Windows program runs in the process wine started (it replaces itself
# with the loader, keeping its id); the server is the one of this prefix.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
server=""
for pid in $(pgrep -x wineserver64; pgrep -x wineserver); do
  if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then server=$pid; fi
done
hz=$(getconf CLK_TCK)
t0=$(ticks "$toy"); s0=${server:+$(ticks "$server")}; w0=$(date +%s.%N)
sleep "$window"
t1=$(ticks "$toy"); s1=${server:+$(ticks "$server")}; w1=$(date +%s.%N)
awk -v a="$t0" -v b="$t1" -v sa="${s0:-0}" -v sb="${s1:-0}" -v w0="$w0" -v w1="$w1" -v hz="$hz" -v cmd="$(tr '\0' ' ' <"/proc/$toy/cmdline")" 'BEGIN {
  wall = w1 - w0
  printf "zibber.exe (%s) at rest: %.2f %% of one core over %.1f s\n", cmd, 100 * (b - a) / hz / wall, wall
  if (sb > 0) printf "wine server meanwhile: %.2f %% of one core\n", 100 * (sb - sa) / hz / wall
}'
