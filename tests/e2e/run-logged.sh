#!/usr/bin/env bash
# run-logged.sh REPORT PROGRAM [ARGS...]: runs a Windows program under Wine
# (through the wrapper), then shows the report it wrote, pass or fail.
set -u
report=$1; shift
mkdir -p "$(dirname "$report")"
rm -f "$report"
here=$(cd "$(dirname "$0")" && pwd)
"$here/../../scripts/wine-run.sh" "$@"
rc=$?
[ -f "$report" ] && cat "$report"
exit $rc
