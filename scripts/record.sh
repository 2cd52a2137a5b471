#!/usr/bin/env bash
# Records the moving picture at the top of the README: the real zibber.exe
# under Wine on a private display, over the test desktop (a desktop colour and
# a row of icons), grabbed with ffmpeg and made into an animated WebP.
#   scripts/record.sh [OUT.webp]      (default docs/zibber.webp)
# The play is tests/e2e/scenarios/showreel.py. Installs and builds what it
# needs first, as the other scripts.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -le 1 ] || { echo "usage: scripts/record.sh [OUT.webp]" >&2; exit 2; }
out=${1:-$root/docs/zibber.webp}
case $out in *.webp) ;; *) echo "record.sh: the picture must be a .webp file, not '$out'" >&2; exit 2 ;; esac
out_dir=$(cd "$(dirname "$out")" 2>/dev/null && pwd) || { echo "record.sh: no folder $(dirname "$out")" >&2; exit 2; }
out="$out_dir/$(basename "$out")"
cd "$root"
bash scripts/setup.sh ffmpeg || exit 1
log=$(mktemp)
if ! { cmake --preset windows && cmake --build --preset windows --target zibber zibber-probe desktop-fixture; } >"$log" 2>&1; then
  cat "$log"; rm -f "$log"
  echo "record.sh: the build failed" >&2
  exit 1
fi
rm -f "$log"
build="$root/build/windows"
work="$build/e2e/showreel"
grab="$build/showreel-grab.mkv"
rm -f "$grab"

# The picture: from just before the balls show to a moment after Quit.
seconds_min=8
seconds_max=15
fps=25
width=800
max_bytes=$((4 * 1024 * 1024))

# Always a private display of the tests' size, never the user's own.
unset DISPLAY
ZIBBER_GRAB=$grab bash tests/e2e/e2e-run.sh -- python3 tests/e2e/run_scenario.py showreel:showreel \
  --exe "$build/zibber.exe" --probe "$build/zibber-probe.exe" --out "$work" ||
  { echo "record.sh: the play failed; what it saw is in $work" >&2; exit 1; }
[ -s "$grab" ] || { echo "record.sh: nothing was grabbed (see $work/ffmpeg.txt)" >&2; exit 1; }

read -r start end < <(python3 -c '
import json, sys
m = json.load(open(sys.argv[1]))
print("%.2f %.2f" % (max(0.0, m["balls"] - 0.5), m["end"]))' "$work/marks.json") ||
  { echo "record.sh: the play left no marks" >&2; exit 1; }
length=$(python3 -c "print(f'{$end - $start:.2f}')")
python3 -c "import sys; sys.exit(0 if $seconds_min <= $length <= $seconds_max else 1)" ||
  { echo "record.sh: the play took $length s, not $seconds_min to $seconds_max" >&2; exit 1; }

# Lower the quality until the picture fits.
for quality in 75 60 45 30; do
  ffmpeg -hide_banner -loglevel error -nostdin -y -ss "$start" -t "$length" -i "$grab" \
    -vf "fps=$fps,scale=$width:-2:flags=lanczos" -an -c:v libwebp_anim -lossless 0 -q:v "$quality" \
    -compression_level 6 -loop 0 "$out.part.webp" || { echo "record.sh: ffmpeg failed" >&2; exit 1; }
  size=$(stat -c %s "$out.part.webp")
  [ "$size" -le "$max_bytes" ] && break
done
[ "$size" -le "$max_bytes" ] || { echo "record.sh: even at quality $quality the picture is $size bytes" >&2; exit 1; }
mv "$out.part.webp" "$out"
echo "record.sh: $out, $length s at $fps frames per second, $width px wide, quality $quality, $size bytes"
