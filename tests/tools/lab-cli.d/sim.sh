# zibber-lab sim: bad command lines and bad scenarios.
simdir=$(mktemp -d)
printf '{"balls": [{"x": 10}]}' >"$simdir/ok.json"
expect2 sim
expect2 sim --scenario "$simdir/missing.json"
expect2 sim --scenario "$simdir"
expect2 sim --scenario "$simdir/ok.json" --frames 0
expect2 sim --scenario "$simdir/ok.json" --frames many
expect2 sim --scenario "$simdir/ok.json" --step-ms -1
expect2 sim --scenario "$simdir/ok.json" --step-ms fast
expect2 sim --scenario "$simdir/ok.json" --every -1
expect2 sim --scenario "$simdir/ok.json" --seed 3
for bad in '{' '[]' '{"balls": {}}' '{"balls": [{"r": 0}]}' '{"balls": [{"r": -5}]}' \
  '{"balls": [{"style": 38}]}' '{"balls": [{"style": 1.5}]}' '{"balls": [{"x": "10"}]}' \
  '{"balls": [{"dragging": 1}]}' '{"balls": [{"rot": [1, 0, 0]}]}' \
  '{"balls": [{"rot": [0, 0, 0, 0, 0, 0, 0, 0, 0]}]}' '{"balls": [{"rot": [1, 0, 0, 0, 1, 0, 0, 0, -1]}]}' \
  '{"balls": [{"mass": 3}]}' '{"settings": {"gravy": 1}}' '{"settings": {"frozen": "yes"}}' \
  '{"workArea": [0, 0, 1920]}' '{"workArea": [0, 0, 1920.5, 1040]}' '{"cursor": [1]}' '{"dpiScale": 0}' \
  '{"desktop": {"icons": [[1]]}}' '{"desktop": {"spacing": [70000, 75]}}' '{"comment": "x"}'; do
  printf '%s' "$bad" >"$simdir/bad.json"
  expect2 sim --scenario "$simdir/bad.json"
done
if ! "$lab" sim --scenario "$simdir/ok.json" --frames 3 --every 1 >"$simdir/out.json" 2>"$simdir/err"; then
  echo "FAIL: zibber-lab sim on a good scenario: $(cat "$simdir/err")"; fails=$((fails + 1))
elif [ "$(grep -o '"frameNo"' "$simdir/out.json" | wc -l)" -ne 3 ]; then
  echo "FAIL: zibber-lab sim --every 1 did not give three snapshots"; fails=$((fails + 1))
fi
# A ball lying on the floor of the default work area stays there through the
# first frame, which measures 16 ms from initialisation.
printf '{"balls": [{"x": 500, "y": 934, "vx": 100}]}' >"$simdir/floor.json"
"$lab" sim --scenario "$simdir/floor.json" >"$simdir/floor.out" 2>&1
for want in '"frameNo":1,' '"simTime":0.016,' '"y":934,' '"vy":0,' '"sy":934,' '"icons":[]' '"posts":[]'; do
  if ! grep -qF "$want" "$simdir/floor.out"; then
    echo "FAIL: zibber-lab sim on a resting ball: no $want in $(head -c 300 "$simdir/floor.out")"; fails=$((fails + 1))
  fi
done
rm -rf "$simdir"
