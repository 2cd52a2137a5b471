#!/usr/bin/env bash
# The bytes of a fixed set of `zibber-lab ball`, `menu` and `sim` outputs are
# the bytes they were when the digests beside this script were taken: a
# refactoring for speed must not change one bit of what the toy shows or does.
#
# Usage: pinned-outputs.sh ZIBBER_LAB            compare against the digests
#        pinned-outputs.sh ZIBBER_LAB --update   rewrite the digests (only
#                                                after a deliberate change of
#                                                the look or the physics)
#
# The digests hold for this platform's C library; another one (Wine's, say)
# may round a sine or a power differently in the last bit.
set -u
lab=$1
mode=${2:-check}
here=$(cd "$(dirname "$0")" && pwd)
pinned=$here/pinned
digests=$pinned/digests.txt
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Generic orientations, none of them lined up with an axis.
rots=(
  0.7816391739070251,-0.4829292842142122,0.3947397981737998,0.5501172307043584,0.8320301337746346,-0.07139249941787586,-0.29395787843858057,0.27295633888831433,0.9160150668873173
  -0.813979196243871,-0.5682765970334059,0.12041419080122431,-0.47824986233805766,0.7732526004695158,0.41636220414533254,-0.3297194826755171,0.2813221021023101,-0.9011897345248263
  0.397374922840086,0.7075615015360592,0.5843371391943806,-0.915363252280857,0.35061952892250653,0.19792943770943117,-0.06483276233238594,-0.613532939199027,0.7870032054865821
  0.6887302690527574,-0.2903749726072232,0.6643289785745244,-0.7056881664239535,-0.058317085220625176,0.7061184952545634,-0.16629740905893609,-0.9551342800123577,-0.2450789237889708
)

# name and command line, one case a line; the output goes to $out.
cases() {
  local s
  for s in $(seq 0 37); do
    echo "ball-s$s-dither|ball --format raw --out \$out --style $s --radius 59 --rot ${rots[$((s % 4))]}"
    echo "ball-s$s-smooth|ball --format raw --out \$out --style $s --radius 59 --col $((s % 8)) --col2 $(((s + 4) % 8)) --rot ${rots[$(((s + 1) % 4))]} --dither off"
  done
  # Scales that change the dither's block, sizes from the smallest to the largest.
  for s in 3 13 24 25 26 28 29 30 31 32 33 34 35; do
    echo "ball-s$s-dpi1.25|ball --format raw --out \$out --style $s --radius 74 --dpi-scale 1.25 --rot ${rots[2]}"
    echo "ball-s$s-dpi1.5|ball --format raw --out \$out --style $s --radius 88.5 --dpi-scale 1.5 --rot ${rots[3]}"
    echo "ball-s$s-dpi2-smooth|ball --format raw --out \$out --style $s --radius 118 --dpi-scale 2 --rot ${rots[0]} --dither off"
  done
  echo "ball-s29-r18|ball --format raw --out \$out --style 29 --radius 18 --rot ${rots[1]}"
  echo "ball-s24-r230|ball --format raw --out \$out --style 24 --radius 230 --rot ${rots[1]} --dither off"
  echo "ball-s0-r230|ball --format raw --out \$out --style 0 --radius 230"
  echo "ball-s31-identity|ball --format raw --out \$out --style 31"

  echo "menu-1x|menu --format raw --out \$out --texts \$out.json"
  echo "menu-1x-painted|menu --format raw --out \$out --stage painted"
  for h in 0 2 5 12 14 16 19 24 26 29 30; do
    echo "menu-1x-hover$h|menu --format raw --out \$out --hover $h --on 10110100 --gravity -1,0 --balls 1 --texts \$out.json"
  done
  echo "menu-1.25x|menu --format raw --out \$out --dpi-scale 1.25 --hover 5 --gravity 0,0 --on 11111111"
  echo "menu-1.5x|menu --format raw --out \$out --dpi-scale 1.5 --hover 12 --texts \$out.json"
  echo "menu-2x|menu --format raw --out \$out --dpi-scale 2 --hover 3 --on 00000000 --balls 17"
  echo "menu-2x-painted|menu --format raw --out \$out --dpi-scale 2 --stage painted --gravity 0,-1"

  echo "sim-heap|sim --scenario $pinned/heap.json --frames 240 --every 60"
  echo "sim-gusts|sim --scenario $pinned/gusts.json --frames 150 --step-ms 9 --every 50"
  echo "sim-sideways|sim --scenario $pinned/sideways.json --frames 120 --step-ms 40 --every 40"
}

results=$dir/results.txt
: >"$results"
failed=0
while IFS='|' read -r name cmd; do
  out=$dir/$name.out
  eval "set -- $cmd"
  if [ "$1" = sim ]; then
    "$lab" "$@" >"$out" || { echo "FAIL: $name: zibber-lab $cmd"; failed=1; continue; }
  else
    "$lab" "$@" || { echo "FAIL: $name: zibber-lab $cmd"; failed=1; continue; }
  fi
  # A case with a texts file pins both.
  digest=$(cat "$out" "$out.json" 2>/dev/null | sha256sum | cut -d' ' -f1)
  echo "$digest  $name" >>"$results"
done < <(cases)

if [ "$mode" = --update ]; then
  cp "$results" "$digests"
  echo "wrote $(wc -l <"$digests") digests to $digests"
  exit $failed
fi

if ! diff -u "$digests" "$results" >"$dir/diff"; then
  echo "FAIL: outputs differ from the pinned digests (- pinned, + now):"
  grep '^[-+][0-9a-f]' "$dir/diff"
  failed=1
fi
[ $failed -eq 0 ] && echo "all $(wc -l <"$results") pinned outputs unchanged"
exit $failed
