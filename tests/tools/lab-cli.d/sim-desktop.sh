# zibber-lab sim with a desktop: the stand-in hosts the list view, the toy
# connects before the first frame, and the snapshots show icons and posts.
deskdir=$(mktemp -d)
desk='"desktop": {"origin": [10, 20], "spacing": [80, 75], "icons": [[420, 920], [1000, 100]]}'
printf '{"balls": [{"x": 400, "y": 800, "vy": 600}], %s}' "$desk" >"$deskdir/strike.json"
printf '{"settings": {"iconsOn": false}, %s}' "$desk" >"$deskdir/off.json"
printf '{"desktop": {"icons": []}}' >"$deskdir/empty.json"
check_sim() {  # check_sim SCENARIO FRAMES JQ-CONDITION WHAT
  if ! "$lab" sim --scenario "$deskdir/$1" --frames "$2" --every 1 >"$deskdir/out.json" 2>"$deskdir/err"; then
    echo "FAIL: zibber-lab sim on $1: $(cat "$deskdir/err")"; fails=$((fails + 1))
  elif ! jq -e "$3" "$deskdir/out.json" >/dev/null; then
    echo "FAIL: zibber-lab sim on $1: $4"; fails=$((fails + 1))
  else
    echo "ok: zibber-lab sim on $1: $4"
  fi
}
check_sim strike.json 1 '.frames[0].icons | length == 2 and .[0].idx == 0 and .[1].x == 1000 and .[1].awake == false' \
  "both icons connected, read where they stand"
check_sim strike.json 20 '[.frames[].posts[]] | length > 0 and all(.[0] == 0)' "the struck icon, and only it, is posted"
check_sim strike.json 20 '.frames[-1].icons[0] | .moved and .awake and (.x != 420 or .y != 920)' "the struck icon is knocked from its place"
check_sim off.json 3 'all(.frames[]; .icons == [] and .posts == [])' "icons off: no connection"
check_sim empty.json 3 'all(.frames[]; .icons == [] and .posts == [])' "no items: no connection"
rm -rf "$deskdir"
