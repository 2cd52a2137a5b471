#!/usr/bin/env bash
# desktop-scenarios.sh SCENARIO BUILD_DIR: the desktop icons end to end under
# Wine, against the fixture that plays the desktop shell.
#
# With the connection alone (the driver runs the toy's own code):
#   connection      connect, move every icon, restore: homes and styles back
#   connection-300  300 items: only the first 256 are connected and moved
#   hung            a hung shell: each message gives up within 100 ms; the
#                   restore still works once it answers again
#   absent          no shell at all: nothing connects
# With the toy:
#   toy-strike      balls strike icons along the bottom; popping every ball
#                   ends the toy and puts every icon back, styles restored
#   toy-300         300 items: items 256 and above never move
#   toy-hung        the shell hangs: the balls keep moving under the hand;
#                   once it answers, quitting still puts the icons back
#   toy-absent      no shell: the toy runs and quits cleanly
#   toy-endsession  WM_ENDSESSION to a ball window sends the icons home
#   toy-two-copies  a second toy started among struck icons leaves them
#                   alone: the first one's end puts them home, the second's
#                   moves nothing
# What a real desktop does to a toy that moved its icons:
#   toy-quit-hung        the shell hangs just as the toy quits: the balls leave
#                        the screen at once, the toy ends, the icons go home
#                        once the shell answers
#   toy-shell-restart    the shell restarts with the knocked layout: the toy
#                        follows the new one, and Quit puts every icon where
#                        it stood before the toy started
#   toy-delete-repeated  files with repeated labels come and go while icons
#                        are away: every remaining icon goes to its own home
#   toy-killed           the toy is killed with icons away; the next copy puts
#                        them home before it starts to play
#   toy-closeapp         the system asks the toy to close: icons home, it ends
#   toy-crash            the toy faults (a build made for the tests): icons
#                        home before the process ends
set -u
scenario=$1
. "$(cd "$(dirname "$0")" && pwd)/desktop-lib.sh"
dk_begin "desktop-$scenario" "$2"

# Every item of report $1 stands at the matching "x y" line of file $2.
all_home() {
  diff <(dk_items "$1") "$2" >/dev/null
}
# The number of items of report $1 that stand elsewhere than in file $2,
# among indices from $3 (default 0) on.
moved_count() {
  paste <(dk_items "$1") "$2" | tail -n +$((${3:-0} + 1)) | awk '$1 != $3 || $2 != $4' | wc -l
}
styles_restored() {
  [ "$(jq .autoArrange "$1")" = true ] && [ "$(jq .snapToGrid "$1")" = true ]
}
styles_off() {
  [ "$(jq .autoArrange "$1")" = false ] && [ "$(jq .snapToGrid "$1")" = false ]
}

ready="$dk_dir/ready.json"
homes="$dk_dir/homes.txt"
by_id="$dk_dir/homes-by-id.txt"

# Every item of report $1 stands at its own home in file $2 ("id x y" lines),
# whatever its index.
all_home_by_id() {
  diff <(dk_homes "$1") "$2" >/dev/null
}

# Says which items of report $1 stand away from their homes in file $2, by
# label and id, and which are missing.
misplaced() {
  jq -r --rawfile want "$2" '
    ($want | split("\n") | map(select(length > 0) | split(" ") | map(tonumber))
      | map({key: (.[0] | tostring), value: [.[1], .[2]]}) | from_entries) as $w
    | .items as $items
    | ($items | map(select($w[.id | tostring] != [.x, .y])
        | "\(.name) (id \(.id)) at \(.x),\(.y), its home \($w[.id | tostring] // "none" | tostring)"))
      + ($w | keys | map(select(. as $k | $items | map(.id | tostring) | index($k) | not)) | map("id \(.) missing"))
    | join("; ")' "$1"
}

# Waits up to $1 seconds for the toy to end.
wait_ended() {
  local deadline=$((SECONDS + $1))
  until dk_toy_ended; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# The handle of the toy's first ball window.
first_ball() {
  dk_windows now
  jq -r '[.samples[0].windows[] | select(.class == "ZibberMain")][0].hwnd // empty' "$dk_dir/now.json"
}

# The toy runs among 16 icons along the bottom, and its balls have struck
# some of them: the start of each scenario of trouble.
toy_among_struck_icons() {
  dk_fixture --items 16 --bottom 4 "$@"
  dk_items "$ready" >"$homes"
  dk_homes "$ready" >"$by_id"
  dk_toy "${toy_exe:-zibber.exe}"
  dk_wait_balls 30 3 || dk_fail "the toy showed no balls"
  wait_connected
  wait_struck
}

# Every icon home and both styles back, once the shell has taken everything.
check_all_home() {
  dk_settled_report; r=$dk_last
  all_home_by_id "$r" "$by_id" || dk_fail "not every icon is home $1: $(misplaced "$r" "$by_id")"
  styles_restored "$r" || dk_fail "auto-arrange or snap-to-grid not restored $1"
}

# Waits (about 10 s at most) until the falling balls have moved an icon.
wait_struck() {
  local i
  for i in $(seq 1 30); do
    dk_report
    [ "$(moved_count "$dk_last" "$homes")" -gt 0 ] && return 0
    sleep 0.3
  done
  dk_fail "no icon moved while the balls fell"
}

# Waits until the toy has connected (the fixture's styles go off).
wait_connected() {
  local i r
  for i in $(seq 1 40); do
    dk_report; r=$dk_last
    styles_off "$r" && return 0
    sleep 0.25
  done
  dk_fail "the toy never connected to the desktop"
}

case "$scenario" in
connection)
  dk_fixture --items 6 --grid 100,300,120,0,6
  dk_items "$ready" >"$homes"
  dk_driver init dump connected move 17 -40 dump moved wait go restore dump restored &
  drv=$!
  dk_wait_file "$dk_dir/moved.json" 60 || dk_fail "the driver did not connect"
  c="$dk_dir/connected.json"
  [ "$(jq .ok "$c")" = true ] || dk_fail "not connected"
  [ "$(jq '.icons | length' "$c")" -eq 6 ] || dk_fail "not every icon was read"
  diff <(jq -r '.icons[] | "\(.hx) \(.hy)"' "$c") "$homes" >/dev/null || dk_fail "homes differ from the items"
  [ "$(jq -c .spacing "$c")" = "$(jq -c .spacing "$ready")" ] || dk_fail "spacing differs from the list view's"
  [ "$(jq -c .origin "$c")" = "$(jq -c .origin "$ready")" ] || dk_fail "origin differs from the list view's"
  dk_settled_report; r=$dk_last
  styles_off "$r" || dk_fail "auto-arrange or snap-to-grid still on while connected"
  diff <(dk_items "$r") <(awk '{print $1 + 17, $2 - 40}' "$homes") >/dev/null || dk_fail "the moves did not land"
  touch "$dk_dir/go"
  wait $drv
  [ "$(jq .ok "$dk_dir/restored.json")" = false ] || dk_fail "still connected after restore"
  dk_settled_report; r=$dk_last
  all_home "$r" "$homes" || dk_fail "not every item is home"
  styles_restored "$r" || dk_fail "styles not restored"
  echo "connected, moved and restored through a real list view"
  ;;

connection-300)
  dk_fixture --items 300 --grid 0,0,50,40,25
  dk_items "$ready" >"$homes"
  dk_driver init dump connected move 5 5 dump moved wait go restore dump restored &
  drv=$!
  dk_wait_file "$dk_dir/moved.json" 60 || dk_fail "the driver did not connect"
  c="$dk_dir/connected.json"
  [ "$(jq '.icons | length' "$c")" -eq 256 ] || dk_fail "expected 256 icons"
  [ "$(jq '.icons[-1].idx' "$c")" -eq 255 ] || dk_fail "the last icon is not item 255"
  dk_settled_report; r=$dk_last
  [ "$(moved_count "$r" "$homes" 256)" -eq 0 ] || dk_fail "an item from 256 on moved"
  [ "$(moved_count "$r" "$homes")" -eq 256 ] || dk_fail "not every connected item moved"
  touch "$dk_dir/go"
  wait $drv
  dk_settled_report; r=$dk_last
  all_home "$r" "$homes" || dk_fail "not every item is home"
  styles_restored "$r" || dk_fail "styles not restored"
  echo "300 items: 256 connected, the rest untouched, all home"
  ;;

hung)
  dk_fixture --items 4 --grid 200,200,100,0,4
  dk_items "$ready" >"$homes"
  dk_driver init dump connected move 0 -30 wait go sends 3 dump hung wait go2 restore dump restored &
  drv=$!
  dk_wait_file "$dk_dir/connected.json" 60 || dk_fail "the driver did not connect"
  dk_command "hang 4000"
  touch "$dk_dir/go"
  dk_wait_file "$dk_dir/hung.json" 20 || dk_fail "the messages did not give up"
  h="$dk_dir/hung.json"
  [ "$(jq .sendsDelivered "$h")" = false ] || dk_fail "a message reached a hung shell"
  jq -e '.sendMs | length == 3 and all(. <= 150)' "$h" >/dev/null || dk_fail "a message waited too long: $(jq -c .sendMs "$h")"
  sleep 4
  touch "$dk_dir/go2"
  wait $drv
  dk_settled_report; r=$dk_last
  all_home "$r" "$homes" || dk_fail "not every item is home after the hang"
  styles_restored "$r" || dk_fail "styles not restored after the hang"
  echo "each message to the hung shell gave up after (ms): $(jq -c .sendMs "$h") ms"
  ;;

absent)
  dk_driver init dump connected
  [ "$(jq .ok "$dk_dir/connected.json")" = false ] || dk_fail "connected to nothing"
  [ "$(jq '.icons | length' "$dk_dir/connected.json")" -eq 0 ] || dk_fail "icons from nowhere"
  echo "no shell, no connection"
  ;;

toy-strike | toy-endsession)
  dk_fixture --items 16 --bottom 4
  dk_items "$ready" >"$homes"
  dk_toy
  dk_wait_balls 30 3 || dk_fail "the toy showed no balls"
  wait_connected
  wait_struck
  sleep 1
  dk_shot balls-among-icons
  if [ "$scenario" = toy-endsession ]; then
    dk_driver endsession dump endsession
    [ "$(jq .endSessionDelivered "$dk_dir/endsession.json")" = true ] || dk_fail "WM_ENDSESSION not delivered"
    dk_settled_report; r=$dk_last
    all_home "$r" "$homes" || dk_fail "the icons did not go home on WM_ENDSESSION"
    styles_restored "$r" || dk_fail "styles not restored on WM_ENDSESSION"
    dk_toy_ended && dk_fail "the toy ended on WM_ENDSESSION by itself"
  fi
  dk_pop_all 60 || dk_fail "the toy did not end when its balls were popped"
  [ "$dk_toy_rc" -eq 0 ] || dk_fail "the toy ended with $dk_toy_rc"
  dk_settled_report; r=$dk_last
  all_home "$r" "$homes" || dk_fail "not every icon is back home"
  styles_restored "$r" || dk_fail "auto-arrange or snap-to-grid not restored"
  echo "icons struck, then every one back home with the styles restored"
  ;;

toy-two-copies)
  dk_fixture --items 16 --bottom 4
  dk_items "$ready" >"$homes"
  dk_toy
  dk_wait_balls 30 3 || dk_fail "the first toy showed no balls"
  wait_connected
  wait_struck
  first=$(dk_balls_by_process | awk 'NR == 1 {print $1}')
  # The second copy starts while icons stand away from home.
  wine "$dk_build/zibber.exe" >"$dk_dir/toy2.out" 2>&1 &
  second=$!
  dk_wait_balls 30 6 || dk_fail "the second toy showed no balls"
  sleep 4
  dk_shot two-copies
  # The first copy ends first: its balls are popped, and its end sends the
  # icons home.
  deadline=$((SECONDS + 60))
  until dk_toy_ended; do
    [ $SECONDS -lt $deadline ] || dk_fail "the first toy did not end"
    read -r _ l t r b < <(dk_balls_by_process | awk -v p="$first" '$1 == p' | head -n 1) || true
    if [ -n "${l:-}" ]; then
      xdotool mousemove $(((l + r) / 2)) $(((t + b) / 2)); sleep 0.15; xdotool click 2
    fi
    sleep 0.3
  done
  [ "$dk_toy_rc" -eq 0 ] || dk_fail "the first toy ended with $dk_toy_rc"
  dk_settled_report; r=$dk_last
  all_home "$r" "$homes" || dk_fail "not every icon went home when the first toy ended"
  styles_restored "$r" || dk_fail "styles not restored when the first toy ended"
  # The second copy, never connected, moves no icon while it runs or ends.
  dk_toy_pid=$second dk_toy_rc=""
  sleep 2
  dk_pop_all 60 || dk_fail "the second toy did not end"
  [ "$dk_toy_rc" -eq 0 ] || dk_fail "the second toy ended with $dk_toy_rc"
  dk_settled_report; r=$dk_last
  all_home "$r" "$homes" || dk_fail "the second toy moved icons"
  styles_restored "$r" || dk_fail "the second toy changed the styles"
  echo "two copies: the second left the icons alone; the first put them home"
  ;;

toy-300)
  dk_fixture --items 300 --grid 0,0,50,40,25
  dk_items "$ready" >"$homes"
  dk_toy
  dk_wait_balls 30 3 || dk_fail "the toy showed no balls"
  wait_connected
  moved=0
  for i in $(seq 1 12); do
    dk_report; r=$dk_last
    [ "$(moved_count "$r" "$homes" 256)" -eq 0 ] || dk_fail "an item from 256 on moved"
    [ "$(moved_count "$r" "$homes")" -gt 0 ] && moved=1
    sleep 0.5
  done
  [ $moved -eq 1 ] || dk_fail "no icon moved"
  dk_shot balls-among-300
  dk_pop_all 60 || dk_fail "the toy did not end"
  [ "$dk_toy_rc" -eq 0 ] || dk_fail "the toy ended with $dk_toy_rc"
  dk_settled_report; r=$dk_last
  all_home "$r" "$homes" || dk_fail "not every icon is back home"
  echo "items 256 and above never moved; all home"
  ;;

toy-hung)
  dk_fixture --items 12 --bottom 4
  dk_items "$ready" >"$homes"
  dk_toy
  dk_wait_balls 30 3 || dk_fail "the toy showed no balls"
  wait_connected
  dk_wait_still 20 || dk_fail "the balls did not come to rest"
  dk_command "hang 6000"
  # The toy still runs its frames: a held ball follows the hand. Where the
  # hand takes hold of it is read once it is held (a grab stops it dead), so
  # a ball still rolling a little cannot spoil the measure.
  read -r l t r b < <(dk_balls | head -n 1)
  cx=$(((l + r) / 2)); cy=$(((t + b) / 2))
  xdotool mousemove $cx $cy; sleep 0.2; xdotool mousedown 1; sleep 0.2
  held=$(dk_balls | while read -r l t r b; do
    [ $l -le $cx ] && [ $cx -lt $r ] && [ $t -le $cy ] && [ $cy -lt $b ] && echo "$(((l + r) / 2)) $(((t + b) / 2))"
  done | head -n 1)
  [ -n "$held" ] || dk_fail "no ball under the hand at ($cx, $cy)"
  read -r hx hy <<<"$held"
  for k in 1 2 3 4 5; do xdotool mousemove $cx $((cy - 30 * k)); sleep 0.1; done
  sleep 0.3
  followed=0
  while read -r l t r b; do
    bx=$(((l + r) / 2)); by=$(((t + b) / 2))
    [ $((bx - hx)) -ge -6 ] && [ $((bx - hx)) -le 6 ] && [ $((by - hy + 150)) -ge -6 ] && [ $((by - hy + 150)) -le 6 ] && followed=1
  done < <(dk_balls)
  xdotool mouseup 1
  [ $followed -eq 1 ] || dk_fail "no ball followed the hand while the shell hung"
  sleep 6
  dk_pop_all 60 || dk_fail "the toy did not end"
  [ "$dk_toy_rc" -eq 0 ] || dk_fail "the toy ended with $dk_toy_rc"
  dk_settled_report; r=$dk_last
  all_home "$r" "$homes" || dk_fail "not every icon is back home after the hang"
  styles_restored "$r" || dk_fail "styles not restored after the hang"
  echo "the balls moved through the hang; the icons went home"
  ;;

changed)
  # Files leave and join the desktop while the icons are away from home.
  dk_fixture --items 6 --grid 100,300,120,0,6
  named() { jq -r '.items[] | "\(.name) \(.x) \(.y)"' "$1" | sort; }
  named "$ready" >"$dk_dir/named-homes.txt"
  dk_driver init dump connected move 17 -40 wait go restore dump restored &
  drv=$!
  dk_wait_file "$dk_dir/connected.json" 60 || dk_fail "the driver did not connect"
  dk_settled_report
  dk_command "delete 1" || dk_fail "the fixture did not delete"
  dk_command "add 0 New.txt 900 500" || dk_fail "the fixture did not add"
  dk_command "delete 4" || dk_fail "the fixture did not delete"
  touch "$dk_dir/go"
  wait $drv
  dk_settled_report; r=$dk_last
  # Every recorded item still there is home by its label; the new one was never moved.
  { grep -v -e '^Item 1 ' -e '^Item 4 ' "$dk_dir/named-homes.txt"; echo "New.txt 900 500"; } | sort >"$dk_dir/expected.txt"
  diff <(named "$r") "$dk_dir/expected.txt" >"$dk_dir/diff.txt" || dk_fail "items not where expected: $(cat "$dk_dir/diff.txt")"
  styles_restored "$r" || dk_fail "styles not restored"
  echo "two files deleted and one added while connected: every remaining icon home by its label"
  ;;

two-copies)
  dk_fixture --items 4 --grid 200,200,100,0,4
  dk_items "$ready" >"$homes"
  dk_driver init dump first move 30 30 wait go restore dump firstdone &
  drv=$!
  dk_wait_file "$dk_dir/first.json" 60 || dk_fail "the first copy did not connect"
  [ "$(jq .ok "$dk_dir/first.json")" = true ] || dk_fail "the first copy is not connected"
  dk_settled_report
  # A second copy starting now would take the displaced icons for homes.
  dk_driver init dump second restore
  [ "$(jq .ok "$dk_dir/second.json")" = false ] || dk_fail "a second copy connected"
  touch "$dk_dir/go"
  wait $drv
  dk_settled_report; r=$dk_last
  all_home "$r" "$homes" || dk_fail "not every item is home"
  styles_restored "$r" || dk_fail "styles not restored"
  # Once the first copy let go, another one may connect.
  dk_driver init dump third restore
  [ "$(jq .ok "$dk_dir/third.json")" = true ] || dk_fail "no copy could connect after the first let go"
  echo "a second copy stayed unconnected; all home; a later copy connected"
  ;;

toy-quit-hung)
  toy_among_struck_icons
  dk_wait_still 30 || dk_fail "the balls did not come to rest"
  dk_menu_open
  # The toy's windows, watched from before the hang until well after Quit.
  dk_windows quitting --samples 90 --interval-ms 50 &
  probe=$!
  dk_wait_file "$dk_dir/quitting.json.started" 30 || dk_fail "the probe did not start"
  started=$(date +%s%N)
  dk_command "hang 6000"
  dk_menu_quit
  wait_ended 15 || dk_fail "the toy did not end within 15 s of Quit while the shell hung"
  ended=$(date +%s%N)
  [ "$dk_toy_rc" -eq 0 ] || dk_fail "the toy ended with $dk_toy_rc"
  wait $probe
  click=$(((dk_clicked_ns - started) / 1000000))
  q="$dk_dir/quitting.json"
  jq -r '.samples[] | "\(.t) \([.windows[] | select(.class == "ZibberMain")] | length)"' "$q" >"$dk_dir/balls-seen.txt"
  awk -v c=$click '$1 < c && $2 > 0' "$dk_dir/balls-seen.txt" | grep -q . || dk_fail "no ball seen before Quit"
  awk -v c=$click '$1 >= c + 1500' "$dk_dir/balls-seen.txt" | grep -q . || dk_fail "the probe stopped too soon"
  late=$(awk -v c=$click '$1 >= c + 1500 && $2 > 0 {print $1 - c; exit}' "$dk_dir/balls-seen.txt")
  [ -z "$late" ] || dk_fail "a ball window still showed $late ms after Quit"
  gone=$(awk -v c=$click '$1 >= c && $2 == 0 {print $1 - c; exit}' "$dk_dir/balls-seen.txt")
  check_all_home "after the hang"
  echo "quit while the shell hung: the balls gone within $gone ms, the toy ended $(((ended - dk_clicked_ns) / 1000000)) ms after Quit; every icon home, styles back"
  ;;

toy-shell-restart)
  # Two files share a label, as files whose extensions are hidden can.
  dk_fixture --labels Notes,Report,Budget,Photos,Todo,Music,Report,Video,Games,Mail,Taxes,Travel --bottom 4
  dk_homes "$ready" >"$by_id"
  dk_toy
  dk_wait_balls 30 3 || dk_fail "the toy showed no balls"
  wait_connected
  dk_items "$ready" >"$homes"
  wait_struck
  dk_wait_still 30 || dk_fail "the balls did not come to rest"
  old=$(jq .pid "$dk_last")
  # The new shell lists its files in another order: the last one first.
  dk_restart '.[-1:] + .[:-1]'
  back=$SECONDS
  [ "$(jq .pid "$ready")" != "$old" ] || dk_fail "the shell did not restart"
  dk_homes "$ready" | diff - "$by_id" >/dev/null && dk_fail "the new shell came back with no icon away from home"
  until dk_report && styles_off "$dk_last"; do
    [ $((SECONDS - back)) -lt 10 ] || dk_fail "the toy did not connect to the new shell within 10 s"
    sleep 0.25
  done
  connected_after=$((SECONDS - back))
  sleep 1
  dk_shot after-restart
  dk_wait_still 20 || dk_fail "the balls did not come to rest"
  dk_menu_open
  dk_menu_quit
  wait_ended 15 || dk_fail "the toy did not end within 15 s of Quit"
  [ "$dk_toy_rc" -eq 0 ] || dk_fail "the toy ended with $dk_toy_rc"
  check_all_home "after the restarted shell"
  echo "the shell restarted with the knocked layout: connected again within ${connected_after} s; Quit put every icon where it stood before the toy started"
  ;;

toy-delete-repeated)
  # Four files labelled alike, as files whose extensions are hidden can be.
  dk_fixture --labels Report,Notes,Report,Budget,Photos,Report,Todo,Music,Report,Video,Games,Mail --bottom 4
  dk_homes "$ready" >"$by_id"
  dk_items "$ready" >"$homes"
  dk_toy
  dk_wait_balls 30 3 || dk_fail "the toy showed no balls"
  wait_connected
  wait_struck
  # A plain file and the second of the alike ones leave the desktop while the
  # balls play (ids 4 and 2), found by their ids in a fresh report.
  for id in 4 2; do
    dk_report
    i=$(jq --argjson id $id '.items | map(.id) | index($id)' "$dk_last")
    dk_command "delete $i" || dk_fail "the fixture did not delete"
  done
  sleep 3
  # A new file labelled as the others comes among them by name, away from
  # the balls: the toy never recorded it, so it stays where it appeared.
  dk_command "add 1 Report 600 200" || dk_fail "the fixture did not add"
  sleep 3
  dk_shot after-changes
  dk_pop_all 60 || dk_fail "the toy did not end when its balls were popped"
  [ "$dk_toy_rc" -eq 0 ] || dk_fail "the toy ended with $dk_toy_rc"
  { grep -v -e '^2 ' -e '^4 ' "$by_id"; echo "12 600 200"; } >"$dk_dir/expected.txt"
  by_id="$dk_dir/expected.txt"
  check_all_home "after files came and went"
  echo "two files gone (one of four alike) and one alike added while icons were away: every remaining icon at its own home, the new one untouched"
  ;;

toy-killed)
  toy_among_struck_icons
  sleep 1
  dk_settled_report; r=$dk_last
  [ "$(moved_count "$r" "$homes")" -gt 0 ] || dk_fail "no icon away from home before the kill"
  kill -9 "$dk_toy_pid"
  wait_ended 10 || dk_fail "the toy did not die"
  for i in $(seq 1 20); do [ -z "$(dk_balls)" ] && break; sleep 0.25; done
  [ -z "$(dk_balls)" ] || dk_fail "the killed toy's balls stayed"
  wine reg query 'HKCU\Software\Zibber' >/dev/null 2>&1 || dk_fail "the killed toy left no record of the homes"
  dk_settled_report; r=$dk_last
  styles_off "$r" || dk_fail "the styles came back without the toy"
  away=$(moved_count "$r" "$homes")
  dk_shot after-kill
  # The next copy finds the homes the killed one left and puts the icons
  # there before it takes its own.
  dk_toy
  dk_wait_balls 30 3 || dk_fail "the second toy showed no balls"
  wait_connected
  sleep 3
  dk_pop_all 60 || dk_fail "the second toy did not end when its balls were popped"
  [ "$dk_toy_rc" -eq 0 ] || dk_fail "the second toy ended with $dk_toy_rc"
  check_all_home "after a killed toy and another one"
  wine reg query 'HKCU\Software\Zibber' >/dev/null 2>&1 && dk_fail "the record of the homes outlived the icons' return"
  echo "the toy killed with $away icons away; the next copy put every icon home, styles back, its record gone"
  ;;

toy-closeapp)
  toy_among_struck_icons
  sleep 1
  ball=$(first_ball)
  [ -n "$ball" ] || dk_fail "no ball window"
  # WM_ENDSESSION, the session going on (1), the toy asked to close
  # (ENDSESSION_CLOSEAPP).
  wine "$dk_build/zibber-probe.exe" "$dk_windir/closeapp.json" send "$ball" 0x0016 1 0x1 >>"$dk_dir/probe.out" 2>&1
  [ "$(jq .delivered "$dk_dir/closeapp.json")" = true ] || dk_fail "WM_ENDSESSION not delivered"
  wait_ended 15 || dk_fail "the toy did not end when asked to close"
  [ "$dk_toy_rc" -eq 0 ] || dk_fail "the toy ended with $dk_toy_rc"
  check_all_home "after the toy was asked to close"
  echo "asked to close: the toy ended with 0 after $(jq .ms "$dk_dir/closeapp.json") ms in WM_ENDSESSION; every icon home, styles back"
  ;;

toy-crash)
  [ -f "$dk_build/zibber-faults.exe" ] || dk_fail "zibber-faults.exe is not built"
  toy_exe=zibber-faults.exe toy_among_struck_icons
  sleep 1
  ball=$(first_ball)
  [ -n "$ball" ] || dk_fail "no ball window"
  # Posted, as the build made for the tests looks for it in its loop: the
  # next frame faults.
  wine "$dk_build/zibber-probe.exe" "$dk_windir/fault.json" post "$ball" 0x82A1 0 0 >>"$dk_dir/probe.out" 2>&1
  [ "$(jq .posted "$dk_dir/fault.json")" = true ] || dk_fail "the fault message was not posted"
  wait_ended 15 || dk_fail "the toy did not end within 15 s of its fault"
  check_all_home "after the toy faulted"
  echo "the toy faulted (exit code $dk_toy_rc): every icon home, styles back"
  ;;

toy-absent)
  dk_toy
  dk_wait_balls 30 3 || dk_fail "the toy showed no balls"
  sleep 1
  dk_pop_all 60 || dk_fail "the toy did not end"
  [ "$dk_toy_rc" -eq 0 ] || dk_fail "the toy ended with $dk_toy_rc"
  echo "no desktop: ran and quit cleanly"
  ;;

*)
  echo "unknown scenario: $scenario"
  exit 2
  ;;
esac
