# Sourced by lab-cli.sh: the ball, gallery and icon commands refuse bad
# command lines and leave nothing behind.
balldir=$(mktemp -d)
out=$balldir/ball.raw
expect2 ball
expect2 ball --out "$out" --colour 1
expect2 ball --out "$out" --style 38
expect2 ball --out "$out" --style -1
expect2 ball --out "$out" --style 2.5
expect2 ball --out "$out" --col 8
expect2 ball --out "$out" --col2 -1
expect2 ball --out "$out" --rot 1,0,0,0,1,0,0,0
expect2 ball --out "$out" --rot 1,0,0,0,1,0,0,0,1,0
expect2 ball --out "$out" --rot 1,0,0,0,x,0,0,0,1
expect2 ball --out "$out" --rot 1,0,0,0,1,0,0,0,inf
expect2 ball --out "$out" --rot
expect2 ball --out "$out" --radius 0
expect2 ball --out "$out" --radius -5
expect2 ball --out "$out" --radius 1e9
expect2 ball --out "$out" --dpi-scale 0
expect2 ball --out "$out" --dither maybe
expect2 ball --out "$out" --format bmp
expect2 ball --out "$balldir/no/such/dir/ball.raw"
expect2 ball --out "$balldir"
expect2 gallery
expect2 gallery --out "$balldir/g.png" --dither 1
expect2 gallery --out "$balldir/g.png" --dpi-scale nan
expect2 gallery --out "$balldir/g.png" --style 3
expect2 icon
expect2 icon --out-dir "$balldir/missing"
expect2 icon --out "$balldir"
if [ -n "$(ls -A "$balldir")" ]; then
  echo "FAIL: refused commands left files: $(ls -A "$balldir")"; fails=$((fails + 1))
fi
# A raw ball is exactly size * size words: 106 pixels square by default, 72 at
# radius 27 and display scale 1.5.
for case in "11236:" "5184:--radius 27 --dpi-scale 1.5"; do
  words=${case%%:*}
  # shellcheck disable=SC2086
  if "$lab" ball --out "$out" --format raw --style 12 ${case#*:} &&
     [ "$(stat -c %s "$out")" -eq $((4 * words)) ]; then
    echo "ok: raw ball of $words words"
  else
    echo "FAIL: raw ball ${case#*:} is not $words words"; fails=$((fails + 1))
  fi
done
rm -rf "$balldir"
