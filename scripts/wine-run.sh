#!/usr/bin/env bash
# wine-run.sh PROGRAM.exe [ARGS...]: runs a Windows program under Wine with the
# project's prefix. Inside the test command the prefix and display are already
# up; run alone, it brings them up for this one program.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
. "$here/lib/wine-env.sh"
if [ -z "${ZIBBER_WINE_READY:-}" ]; then
  trap zb_wine_down EXIT
  zb_wine_up "$root/build/windows" || exit 1
fi
exec_rc=0
wine "$@" || exec_rc=$?
exit $exec_rc
