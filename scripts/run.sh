#!/usr/bin/env bash
# Builds zibber.exe and runs it under Wine: on the current X display when
# there is one (until its last ball is popped or its menu's Quit), otherwise on
# a virtual display for a few seconds (ZIBBER_RUN_SECONDS, default 10), saving
# a screenshot whose path is printed.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
log=$(mktemp)
if ! { cmake --preset windows && cmake --build --preset windows --target zibber; } >"$log" 2>&1; then
  cat "$log"; rm -f "$log"
  echo "run: the build failed" >&2
  exit 1
fi
rm -f "$log"
exe="$root/build/windows/zibber.exe"

. scripts/lib/wine-env.sh
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  trap zb_wine_down EXIT
  zb_wine_up "$root/build/windows"
  echo "run: zibber.exe on $DISPLAY"
  wine "$exe"
  exit
fi

seconds=${ZIBBER_RUN_SECONDS:-10}
case "$seconds" in ''|*[!0-9]*) echo "run: ZIBBER_RUN_SECONDS must be a whole number" >&2; exit 2 ;; esac
trap zb_wine_down EXIT
unset DISPLAY
zb_wine_up "$root/build/windows"
echo "run: no display here; zibber.exe runs on the virtual display $DISPLAY for $seconds s"
zb_toy_start "$exe"
toy=$zb_toy
sleep "$seconds"
if ! kill -0 "$toy" 2>/dev/null; then
  echo "run: zibber.exe ended early" >&2
  exit 1
fi
mkdir -p build/windows/run
shot="$root/build/windows/run/zibber-$(date +%Y%m%d-%H%M%S).png"
import -window root "$shot"
echo "screenshot: $shot"
