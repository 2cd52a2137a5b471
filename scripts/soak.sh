#!/usr/bin/env bash
# The soak under Wine on a private Xvfb display: 500 balls among 256 desktop
# icons, random hand play for SECONDS (default 240), a probe every 3 s that the
# toy answers within 1 s and that its memory does not keep growing, then Quit
# with every icon home. Needs the windows build (cmake --build --preset windows).
#   scripts/soak.sh [SECONDS]        (ZIBBER_SOAK_SEED picks the play)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-240}
case $seconds in '' | *[!0-9]*) echo "soak.sh: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;; esac
build="$root/build/windows"
[ -f "$build/zibber.exe" ] || { echo "soak.sh: no $build/zibber.exe; build the windows preset first" >&2; exit 2; }
export ZIBBER_SOAK_SECONDS=$seconds
exec bash "$root/tests/e2e/e2e-run.sh" -- python3 "$root/tests/e2e/run_scenario.py" soak:soak \
  --exe "$build/zibber.exe" --probe "$build/zibber-probe.exe" --out "$build/e2e/soak"
