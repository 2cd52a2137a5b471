#!/usr/bin/env bash
# Builds zibber.exe and runs it under Wine: on the current X display when
# there is one, otherwise on a virtual display for a few seconds, saving a
# screenshot (its path is printed).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target zibber >/dev/null
exe="$root/build/windows/zibber.exe"
echo "built $exe"
echo "The toy's start-up is not in yet: zibber.exe builds but ends at once."
