# Sourced by the desktop-icon scenarios: a work folder, the fixture that plays
# the desktop shell, the driver, the toy, and what they report.
#   dk_begin NAME BUILD_DIR      work folder build/e2e/NAME; Wine up if needed
#   dk_fixture ARGS...           starts the fixture, waits until it is ready
#   dk_restart [ORDER]           the shell ends and a new one (a new process)
#                                comes up with the same files where the old
#                                one left them, listed in the order of jq
#                                filter ORDER over the old report's items
#   dk_command TEXT              hands the fixture a command, waits until taken
#   dk_report                    asks for a report; its path in dk_last
#   dk_settled_report            the same, once every posted message is taken
#   dk_driver STEP...            runs the driver to its end
#   dk_toy [EXE]                 starts zibber.exe (or EXE of the build) in
#                                the background
#   dk_windows NAME [ARGS...]    the probe's snapshots of the toy's windows
#                                into NAME.json (ARGS: --samples, --interval-ms)
#   dk_menu_open                 right-clicks a ball; the menu's "L T" in dk_menu
#   dk_menu_quit                 clicks Quit on that menu
#   dk_balls                     prints the ball windows as "L T R B" lines
#   dk_pop_all SECONDS           middle-clicks balls until the toy has ended
#   dk_shot NAME                 screenshot into the work folder
#   dk_fail TEXT                 says why and fails the scenario
#   dk_homes REPORT              each item as "id x y", ordered by id
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$root/scripts/lib/wine-env.sh"

dk_fixture_pid=""
dk_toy_pid=""
dk_toy_rc=""
dk_toy_exe=zibber.exe
# A new fixture after a restart numbers its reports afresh.
dk_generation=0

dk_fail() {
  echo "FAIL: $*"
  dk_shot failure >/dev/null 2>&1 || true
  exit 1
}

dk_end() {
  local rc=$? left=""
  if [ -n "$dk_toy_pid" ] && kill -0 "$dk_toy_pid" 2>/dev/null; then kill "$dk_toy_pid" 2>/dev/null; left=1; fi
  # A toy ended from outside, or a scenario that failed half-way, can leave
  # the toy's record of the icons' homes, which the next scenario's toy would
  # apply to its own items.
  if [ -n "$dk_toy_pid" ] && { [ -n "$left" ] || [ "$rc" -ne 0 ]; }; then
    wine reg delete 'HKCU\Software\Zibber' /f >/dev/null 2>&1 || true
  fi
  if [ -n "$dk_fixture_pid" ] && kill -0 "$dk_fixture_pid" 2>/dev/null; then
    dk_command quit 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$dk_fixture_pid" 2>/dev/null || break; sleep 0.1; done
    kill "$dk_fixture_pid" 2>/dev/null || true
  fi
  if [ -z "${ZIBBER_WINE_READY:-}" ]; then zb_wine_down; fi
}

dk_begin() {
  local name=$1 build=$2
  dk_build=$build
  dk_dir="$build/e2e/$name"
  rm -rf "$dk_dir"
  mkdir -p "$dk_dir"
  dk_windir="Z:$dk_dir"
  trap dk_end EXIT
  if [ -z "${ZIBBER_WINE_READY:-}" ]; then
    # The scenarios move the pointer: never on the user's own display.
    unset DISPLAY
    zb_wine_up "$build" || dk_fail "Wine or Xvfb could not start"
  fi
  command -v jq >/dev/null || dk_fail "jq is missing (scripts/setup.sh installs it)"
}

# Waits up to $2 seconds for file $1.
dk_wait_file() {
  local i
  for i in $(seq 1 $(($2 * 20))); do [ -f "$1" ] && return 0; sleep 0.05; done
  return 1
}

dk_fixture() {
  wine "$dk_build/desktop-fixture.exe" --dir "$dk_windir" "$@" >"$dk_dir/fixture.out" 2>&1 &
  dk_fixture_pid=$!
  dk_wait_file "$dk_dir/ready.json" 60 || dk_fail "the fixture never got ready"
}

# The shell goes away (it crashed, or an update restarted it) and comes back
# as a new process: the same files, each where the old shell left it, its
# styles as it saved them (auto-arrange and snap-to-grid on). The old
# shell's last report is kept as before-restart.json.
dk_restart() {
  local order=${1:-.} i items
  dk_command quit || dk_fail "the fixture did not take quit"
  for i in $(seq 1 100); do kill -0 "$dk_fixture_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$dk_fixture_pid" 2>/dev/null && dk_fail "the fixture did not end"
  wait "$dk_fixture_pid" 2>/dev/null
  [ "$(jq -r .why "$dk_dir/report.json")" = exit ] || dk_fail "the fixture left no report when it ended"
  mv "$dk_dir/report.json" "$dk_dir/before-restart.json"
  rm -f "$dk_dir/ready.json"
  dk_generation=$((dk_generation + 1))
  items=$(jq -c ".items | $order" "$dk_dir/before-restart.json")
  dk_fixture --labels "$(jq -r 'map(.name) | join(",")' <<<"$items")" \
    --ids "$(jq -r 'map(.id) | join(",")' <<<"$items")" \
    --at "$(jq -r 'map(.x, .y) | join(",")' <<<"$items")"
}

dk_command() {
  echo "$1" >"$dk_dir/command.tmp"
  mv "$dk_dir/command.tmp" "$dk_dir/command"
  local i
  for i in $(seq 1 400); do [ -f "$dk_dir/command" ] || return 0; sleep 0.05; done
  return 1
}

# Sets dk_last to the path of a fresh report (a copy that stays).
dk_report() {
  local before=0 seq
  [ -f "$dk_dir/report.json" ] && before=$(jq .seq "$dk_dir/report.json")
  dk_command report || dk_fail "the fixture did not answer"
  seq=$(jq .seq "$dk_dir/report.json")
  [ "$seq" -gt "$before" ] || dk_fail "no fresh report"
  dk_last="$dk_dir/report-$seq.json"
  [ "$dk_generation" -eq 0 ] || dk_last="$dk_dir/report-$dk_generation.$seq.json"
  cp "$dk_dir/report.json" "$dk_last"
}

# As dk_report, once the fixture has taken every message posted to it (up to
# 30 s): what it shows then is final.
dk_settled_report() {
  local i
  for i in $(seq 1 150); do
    dk_report
    [ "$(jq .pending "$dk_last")" = false ] && return 0
    sleep 0.2
  done
  dk_fail "the fixture never took all its posted messages"
}

dk_driver() {
  wine "$dk_build/desk-driver.exe" "$dk_windir" "$@" >>"$dk_dir/driver.out" 2>&1
}

dk_toy() {
  dk_toy_exe=${1:-zibber.exe}
  dk_toy_rc=""
  wine "$dk_build/$dk_toy_exe" >>"$dk_dir/toy.out" 2>&1 &
  dk_toy_pid=$!
}

dk_windows() {
  local name=$1
  shift
  rm -f "$dk_dir/$name.json" "$dk_dir/$name.json.started"
  wine "$dk_build/zibber-probe.exe" "$dk_windir/$name.json" windows --exe "$dk_toy_exe" "$@" \
    >>"$dk_dir/probe.out" 2>&1
}

# The menu at 96 dpi: Quit's cell centre in window pixels.
dk_quit_x=100
dk_quit_y=483

# Opens the menu on the leftmost ball but one, which leaves the menu room on
# its right; its window's corner in dk_menu. A ball that rolled away from
# under the hand is looked for again.
dk_menu_open() {
  local l t r b i try
  for try in 1 2 3; do
    read -r l t r b < <(dk_balls | sort -n | sed -n '2p;1p' | tail -n 1) || dk_fail "no ball to open the menu on"
    xdotool mousemove $(((l + r) / 2)) $(((t + b) / 2))
    sleep 0.15
    xdotool click 3
    for i in $(seq 1 6); do
      dk_windows menu
      dk_menu=$(jq -r '[.samples[0].windows[] | select(.class == "ZibberMenu")] | if length == 1 then "\(.[0].rect[0]) \(.[0].rect[1])" else "" end' "$dk_dir/menu.json")
      [ -n "$dk_menu" ] && return 0
      sleep 0.25
    done
  done
  dk_fail "the menu did not open"
}

# The moment of the click, in ns of the clock, goes to dk_clicked_ns.
dk_menu_quit() {
  local l t
  read -r l t <<<"$dk_menu"
  xdotool mousemove $((l + dk_quit_x)) $((t + dk_quit_y))
  sleep 0.15
  dk_clicked_ns=$(date +%s%N)
  xdotool click 1
}

# True once the toy has ended; its exit code is then in dk_toy_rc.
dk_toy_ended() {
  [ -n "$dk_toy_rc" ] && return 0
  kill -0 "$dk_toy_pid" 2>/dev/null && return 1
  wait "$dk_toy_pid"
  dk_toy_rc=$?
  return 0
}

dk_balls() {
  rm -f "$dk_dir/balls.json"
  dk_driver balls balls
  jq -r '.[] | "\(.[0]) \(.[1]) \(.[2]) \(.[3])"' "$dk_dir/balls.json"
}

# The ball windows as "process-id left top right bottom" lines.
dk_balls_by_process() {
  rm -f "$dk_dir/balls.json"
  dk_driver balls balls
  jq -r '.[] | "\(.[4]) \(.[0]) \(.[1]) \(.[2]) \(.[3])"' "$dk_dir/balls.json"
}

# Waits up to $1 seconds for $2 ball windows (at least).
dk_wait_balls() {
  local i
  for i in $(seq 1 $(($1 * 4))); do
    [ "$(dk_balls | wc -l)" -ge "$2" ] && return 0
    sleep 0.25
  done
  return 1
}

# Waits up to $1 seconds for the ball windows to keep their places for a
# second.
dk_wait_still() {
  local deadline=$((SECONDS + $1)) before now
  before=$(dk_balls)
  while [ $SECONDS -lt $deadline ]; do
    sleep 1
    now=$(dk_balls)
    [ "$now" = "$before" ] && return 0
    before=$now
  done
  return 1
}

dk_pop_all() {
  local deadline=$((SECONDS + $1)) l t r b
  while [ $SECONDS -lt $deadline ]; do
    dk_toy_ended && return 0
    read -r l t r b < <(dk_balls | head -n 1) || true
    if [ -n "${l:-}" ]; then
      xdotool mousemove $(((l + r) / 2)) $(((t + b) / 2))
      sleep 0.15
      xdotool click 2
    fi
    sleep 0.3
  done
  return 1
}

dk_shot() {
  import -window root "$dk_dir/$1.png" 2>/dev/null && echo "screenshot: $dk_dir/$1.png"
}

dk_homes() { jq -r '.items | sort_by(.id)[] | "\(.id) \(.x) \(.y)"' "$1"; }

# Items of a report as "x y" lines, in index order.
dk_items() { jq -r '.items[] | "\(.x) \(.y)"' "$1"; }
