#!/usr/bin/env bash
# What the toy costs at rest: starts zibber.exe under Wine on a private
# virtual display, lets its three balls fall and come to rest, then reads the
# processor time of its process from /proc over a window of seconds and prints
# it as a share of one core (and the Wine server's share beside it). Then the
# same for zibber-frame-baseline.exe, a program that does only what a frame at
# rest asks of the platform (the 8 ms timer, the key and cursor queries): the
# difference is the toy's own cost. Last, that program with the timer and the
# key query, with the timer alone, and with the timer and one window shown, to
# show what each query adds and what a window alone costs under Wine.
#   bash scripts/idle-cpu.sh [SETTLE_SECONDS] [WINDOW_SECONDS]   (default 15 20)
# Builds what it measures when it is missing.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
settle=${1:-15}
window=${2:-20}
for n in "$settle" "$window"; do
  case "$n" in ''|*[!0-9]*) echo "idle-cpu: seconds must be whole numbers" >&2; exit 2 ;; esac
done
[ "$window" -gt 0 ] || { echo "idle-cpu: the window must last at least a second" >&2; exit 2; }
bash scripts/setup.sh || exit 1
build="$root/build/windows"
if [ ! -x "$build/zibber.exe" ] || [ ! -x "$build/zibber-frame-baseline.exe" ]; then
  cmake --preset windows >/dev/null && cmake --build --preset windows --target zibber zibber-frame-baseline >/dev/null
fi

. scripts/lib/wine-env.sh
trap zb_wine_down EXIT
unset DISPLAY
zb_wine_up "$build"

# The Windows program runs in the process wine started (it replaces itself
# with the loader, keeping its id); the server is the one of this prefix.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
server=""
for pid in $(pgrep -x wineserver64; pgrep -x wineserver); do
  if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then server=$pid; fi
done
hz=$(getconf CLK_TCK)

# measure NAME SETTLE EXE [ARG...]: starts EXE, waits SETTLE seconds, prints
# its share of a core and the server's over the window, and stops it.
measure() {
  local name=$1 wait=$2
  shift 2
  zb_toy_start "$@"
  local pid=$zb_toy
  sleep "$wait"
  kill -0 "$pid" 2>/dev/null || { echo "idle-cpu: $name ended early" >&2; exit 1; }
  local t0 s0 w0 t1 s1 w1
  t0=$(ticks "$pid"); s0=${server:+$(ticks "$server")}; w0=$(date +%s.%N)
  sleep "$window"
  t1=$(ticks "$pid"); s1=${server:+$(ticks "$server")}; w1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" -v sa="${s0:-0}" -v sb="${s1:-0}" -v w0="$w0" -v w1="$w1" -v hz="$hz" -v name="$name" 'BEGIN {
    wall = w1 - w0
    printf "%s: %.2f %% of one core over %.1f s", name, 100 * (b - a) / hz / wall, wall
    if (sb > 0) printf " (wine server meanwhile: %.2f %%)", 100 * (sb - sa) / hz / wall
    printf "\n"
  }'
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  zb_toy=""
}

baseline="$build/zibber-frame-baseline.exe"
measure "zibber.exe at rest" "$settle" "$build/zibber.exe"
measure "the frame's timer and queries alone" 2 "$baseline" all
measure "  the timer and the key query" 2 "$baseline" key
measure "  the timer alone" 2 "$baseline" timer
measure "  the timer with one window shown" 2 "$baseline" window
