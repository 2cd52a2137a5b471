#!/usr/bin/env bash
# The soak under Wine on a private Xvfb display: 500 balls among 256 desktop
# icons, random hand play for SECONDS (default 240), a probe every 3 s that the
# toy answers within 1 s and that its memory does not keep growing, then Quit
# with every icon home. Installs and builds what it needs, as the run command.
#   scripts/soak.sh [SECONDS]        (ZIBBER_SOAK_SEED picks the play)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-240}
case $seconds in '' | *[!0-9]*) echo "soak.sh: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;; esac
seed=${ZIBBER_SOAK_SEED:-1}
case $seed in '' | *[!0-9]*) echo "soak.sh: ZIBBER_SOAK_SEED must be a whole number, not '$seed'" >&2; exit 2 ;; esac
cd "$root"
bash scripts/setup.sh || exit 1
log=$(mktemp)
if ! { cmake --preset windows && cmake --build --preset windows; } >"$log" 2>&1; then
  cat "$log"; rm -f "$log"
  echo "soak.sh: the build failed" >&2
  exit 1
fi
rm -f "$log"
build="$root/build/windows"
export ZIBBER_SOAK_SECONDS=$seconds
# Its own prefix, where Wine shows layered windows as rectangles: with shapes,
# Xvfb recomputes the clip of every shaped window whenever one changes, so 500
# balls redrawn every frame cost the X server seconds per frame (and the toy,
# waiting on it, with it), a cost the soak is not about and Windows' own
# compositor does not have. The toy's messages, windows and memory are the same.
exec bash "$root/tests/e2e/e2e-run.sh" --unshaped -- python3 "$root/tests/e2e/run_scenario.py" soak:soak \
  --exe "$build/zibber.exe" --probe "$build/zibber-probe.exe" --out "$build/e2e/soak"
