# Sourced: brings up what Windows programs need here, a Wine prefix under the
# build folder and an X display, and takes them down again.
#   zb_wine_up BUILD_DIR   prefix ready, wineserver running, DISPLAY set
#   zb_toy_start EXE [ARG...]  starts EXE in the background, its id in zb_toy
#   zb_wine_down           stops that program and what zb_wine_up started

zb_started_xvfb=""
zb_started_server=""
zb_toy=""

zb_display_up() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  # Several runs may start displays at once: a number is ours only once the
  # lock file names our own server, never on a neighbour's word.
  local n i tries
  for tries in 1 2 3 4 5; do
    for n in $(seq $((90 + RANDOM % 40)) 200); do
      [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
    done
    Xvfb ":$n" -screen 0 "${ZIBBER_SCREEN:-1280x800x24}" -nolisten tcp >/dev/null 2>&1 &
    zb_started_xvfb=$!
    export DISPLAY=":$n"
    for i in $(seq 1 100); do
      kill -0 "$zb_started_xvfb" 2>/dev/null || break
      if [ "$({ tr -d ' ' <"/tmp/.X$n-lock"; } 2>/dev/null)" = "$zb_started_xvfb" ] && xdpyinfo >/dev/null 2>&1; then
        return 0
      fi
      sleep 0.1
    done
    kill "$zb_started_xvfb" 2>/dev/null || true
    wait "$zb_started_xvfb" 2>/dev/null || true
    zb_started_xvfb=""
  done
  echo "wine-env: Xvfb did not start" >&2
  return 1
}

zb_wine_up() {
  local build=$1
  export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  zb_display_up || return 1
  mkdir -p "$WINEPREFIX"
  # One persistent server, so that programs' output never hangs on it.
  wineserver -p >/dev/null 2>&1 && zb_started_server=1
  # Start the prefix's services now, with their output going nowhere: a
  # service started by a test program would keep that test's output pipe open.
  wineboot >/dev/null 2>&1 </dev/null || true
  if [ ! -f "$WINEPREFIX/.zibber-ready" ]; then
    # Xvfb has no window manager; without this Wine waits for one.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    touch "$WINEPREFIX/.zibber-ready"
  fi
}

zb_toy_start() {
  wine "$@" </dev/null >/dev/null 2>&1 &
  zb_toy=$!
}

zb_wine_down() {
  if [ -n "$zb_toy" ]; then kill "$zb_toy" 2>/dev/null || true; wait "$zb_toy" 2>/dev/null || true; fi
  zb_toy=""
  # Wait until the server has gone: one started right after would otherwise
  # find the old one still there, and lose it a moment later.
  if [ -n "$zb_started_server" ]; then wineserver -k >/dev/null 2>&1 || true; wineserver -w >/dev/null 2>&1 || true; fi
  if [ -n "$zb_started_xvfb" ]; then kill "$zb_started_xvfb" 2>/dev/null || true; wait "$zb_started_xvfb" 2>/dev/null || true; fi
  zb_started_server=""
  zb_started_xvfb=""
}
