#!/usr/bin/env bash
# The frame rate under Wine, as a user would see it: starts the toy built to
# measure its frame on a private virtual display, brings it to 3, 100, 250 and
# 500 balls through the menu, throws them all with "Shake all" and prints the
# frames per second and where a frame's time goes, per count: the toy's own
# work, the draws, the presents and the window moves (milliseconds per frame),
# and the time between frames. Once in a prefix where Wine gives layered
# windows their shape, as the toy shows on a desktop, then in one where it
# shows them as plain rectangles (see scripts/soak.sh).
#   bash scripts/frame-rate.sh [COUNTS]   (COUNTS: rising, comma-separated, 3 to 500;
#                                          default 3,100,250,500)
# ZIBBER_SCREEN sets the display (default 1920x1080x24). Builds what it needs.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
counts=${1:-3,100,250,500}
case "$counts" in
  *[!0-9,]* | '' | ,* | *, | *,,*) echo "frame-rate: COUNTS must be whole numbers between commas, not '$counts'" >&2; exit 2 ;;
esac
# Balls are only ever added: the counts must rise.
last=2
for n in ${counts//,/ }; do
  if [ "$n" -lt 3 ] || [ "$n" -gt 500 ]; then echo "frame-rate: a count must lie in 3..500, not $n" >&2; exit 2; fi
  if [ "$n" -le "$last" ]; then echo "frame-rate: the counts must rise, and $n follows $last" >&2; exit 2; fi
  last=$n
done
bash scripts/setup.sh || exit 1
build="$root/build/windows"
log=$(mktemp)
if ! { cmake --preset windows && cmake --build --preset windows --target zibber-frame-stats zibber-probe; } >"$log" 2>&1; then
  cat "$log"; rm -f "$log"
  echo "frame-rate: the build failed" >&2
  exit 1
fi
rm -f "$log"
export ZIBBER_FRAME_COUNTS=$counts
export ZIBBER_SCREEN=${ZIBBER_SCREEN:-1920x1080x24}
unset ZIBBER_WINE_READY

mkdir -p "$build/e2e"
status=0
for prefix in shaped unshaped; do
  flag=""
  [ "$prefix" = unshaped ] && flag=--unshaped
  out="$build/e2e/frame-rate-$prefix"
  echo "== $prefix layered windows"
  if ! bash tests/e2e/e2e-run.sh $flag -- python3 tests/e2e/run_scenario.py frame_rate:frame_rate \
      --exe "$build/frame-stats/zibber.exe" --probe "$build/zibber-probe.exe" --out "$out" >"$out.log" 2>&1; then
    tail -n 5 "$out.log"
    echo "frame-rate: the $prefix run failed; what it saw is in $out" >&2
    status=1
    continue
  fi
  python3 - "$out/frame-rate.json" <<'PY'
import json, sys
rows = json.load(open(sys.argv[1]))
print(f"{'balls':>5} {'fps':>6}  {'own':>6} {'draws':>6} {'present':>7} {'moves':>6} {'between':>7}"
      f"  {'moved/frame':>11} {'ms/move':>7} {'ms/present':>10}")
for r in rows:
    print(f"{r['balls']:>5} {r['fps']:>6.1f}  {r['ownMs']:>6.2f} {r['drawMs']:>6.2f} {r['presentMs']:>7.2f}"
          f" {r['moveMs']:>6.2f} {r['outsideMs']:>7.2f}  {r['movesPerFrame']:>11.1f} {r['msPerMove']:>7.3f}"
          f" {r['msPerPresent']:>10.3f}")
PY
done
echo "(ms per frame: the toy's own work, its draws, presents and window moves, and the time between frames)"
exit $status
