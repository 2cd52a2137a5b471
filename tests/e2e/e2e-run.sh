#!/usr/bin/env bash
# e2e-run.sh [--dpi N] -- COMMAND...: runs an end-to-end test command with a
# Wine prefix and an X display ready. Inside the test command (ZIBBER_WINE_READY)
# the project's prefix and display are already up; run alone, they are brought
# up here. With --dpi the command gets a prefix of its own under the build
# folder whose system dpi is N (made once, then reused), with its own server.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build="$root/build/windows"
dpi=""
while [ $# -gt 0 ]; do
  case "$1" in
    --dpi) dpi=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "e2e-run: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "e2e-run: no command" >&2; exit 2; }
case "$dpi" in ''|[0-9]|[0-9][0-9]|[0-9][0-9][0-9]) ;; *) echo "e2e-run: bad --dpi $dpi" >&2; exit 2 ;; esac

. "$root/scripts/lib/wine-env.sh"
trap zb_wine_down EXIT
if [ -n "$dpi" ]; then
  [ -n "${ZIBBER_WINE_READY:-}" ] || unset DISPLAY
  export WINEPREFIX="$build/wineprefix-${dpi}dpi"
  zb_wine_up "$build" || exit 1
  if [ ! -f "$WINEPREFIX/.zibber-dpi-$dpi" ]; then
    # The system dpi, where this Wine looks for it.
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 &&
      wine reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 ||
      { echo "e2e-run: could not set the dpi" >&2; exit 1; }
    # A running server keeps its settings: start it afresh to read the new one.
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    zb_started_server=""
    wineserver -p >/dev/null 2>&1 && zb_started_server=1
    wineboot >/dev/null 2>&1 </dev/null || true
    touch "$WINEPREFIX/.zibber-dpi-$dpi"
  fi
elif [ -z "${ZIBBER_WINE_READY:-}" ]; then
  # The scenarios move the pointer and press keys: a private display of
  # known size, never the user's own.
  unset DISPLAY
  zb_wine_up "$build" || exit 1
fi
"$@"
