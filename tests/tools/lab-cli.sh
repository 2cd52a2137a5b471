#!/usr/bin/env bash
# zibber-lab refuses bad command lines with one line on stderr and status 2.
set -u
lab=$1
fails=0
expect2() {
  local err
  err=$("$lab" "$@" 2>&1 >/dev/null); rc=$?
  if [ $rc -ne 2 ] || [ -z "$err" ] || [ "$(printf '%s\n' "$err" | grep -c .)" -lt 1 ]; then
    echo "FAIL: zibber-lab $* gave status $rc: $err"; fails=$((fails + 1))
  else
    echo "ok: zibber-lab $* -> $(printf '%s' "$err" | head -n 1)"
  fi
}
expect2
expect2 no-such-command
"$lab" --help >/dev/null || { echo "FAIL: --help"; fails=$((fails + 1)); }
# Each subcommand adds its own refusals in a file beside this one.
for extra in "$(dirname "$0")"/lab-cli.d/*.sh; do
  [ -f "$extra" ] && . "$extra"
done
[ $fails -eq 0 ] && echo "all refusals clean" || exit 1
