#!/usr/bin/env bash
# e2e-run.sh [--dpi N] [--unshaped] -- COMMAND...: runs an end-to-end test
# command with a Wine prefix and an X display ready. Inside the test command
# (ZIBBER_WINE_READY) the project's prefix and display are already up; run
# alone, they are brought up here. With --dpi the command gets a prefix of its
# own under the build folder whose system dpi is N; with --unshaped one where
# layered windows are shown as plain rectangles (see scripts/soak.sh). Such a
# prefix is made once, then reused, and runs with its own server.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build="$root/build/windows"
dpi=""
unshaped=""
while [ $# -gt 0 ]; do
  case "$1" in
    --dpi) [ $# -ge 2 ] || { echo "e2e-run: --dpi needs a number" >&2; exit 2; }; dpi=$2; shift 2 ;;
    --unshaped) unshaped=1; shift ;;
    --) shift; break ;;
    *) echo "e2e-run: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "e2e-run: no command" >&2; exit 2; }
case "$dpi" in ''|[0-9]|[0-9][0-9]|[0-9][0-9][0-9]) ;; *) echo "e2e-run: bad --dpi $dpi" >&2; exit 2 ;; esac

. "$root/scripts/lib/wine-env.sh"
trap zb_wine_down EXIT

# The registry settings a private prefix starts with, one "KEY|NAME|TYPE|DATA"
# per line.
settings=""
suffix=""
if [ -n "$dpi" ]; then
  # The system dpi, where this Wine looks for it.
  settings+="HKCU\\Control Panel\\Desktop|LogPixels|REG_DWORD|$dpi"$'\n'
  settings+="HKCC\\Software\\Fonts|LogPixels|REG_DWORD|$dpi"$'\n'
  suffix+="-${dpi}dpi"
fi
if [ -n "$unshaped" ]; then
  settings+="HKCU\\Software\\Wine\\X11 Driver|ShapeLayeredWindows|REG_SZ|N"$'\n'
  suffix+="-unshaped"
fi

if [ -n "$suffix" ]; then
  [ -n "${ZIBBER_WINE_READY:-}" ] || unset DISPLAY
  export WINEPREFIX="$build/wineprefix$suffix"
  zb_wine_up "$build" || exit 1
  if [ ! -f "$WINEPREFIX/.zibber-settings" ]; then
    while IFS='|' read -r key name type data; do
      [ -n "$key" ] || continue
      wine reg add "$key" /v "$name" /t "$type" /d "$data" /f >/dev/null 2>&1 ||
        { echo "e2e-run: could not set $name in $key" >&2; exit 1; }
    done <<<"$settings"
    # A running server keeps its settings: start it afresh to read the new ones.
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    zb_started_server=""
    wineserver -p >/dev/null 2>&1 && zb_started_server=1
    wineboot >/dev/null 2>&1 </dev/null || true
    touch "$WINEPREFIX/.zibber-settings"
  fi
elif [ -z "${ZIBBER_WINE_READY:-}" ]; then
  # The scenarios move the pointer and press keys: a private display of
  # known size, never the user's own.
  unset DISPLAY
  zb_wine_up "$build" || exit 1
fi
"$@"
