#!/usr/bin/env bash
# include-layers.sh itself: it passes a tree within its layers and fails one
# where look/ reaches the world or the platform, or a folder is unknown.
set -u
check=$(cd "$(dirname "$0")" && pwd)/include-layers.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

expect() {  # name, wanted exit code, wanted text in the messages (or nothing)
  local out rc
  out=$(bash "$check" "$tree" 2>&1)
  rc=$?
  if [ "$rc" -ne "$2" ] || [[ "$out" != *"$3"* ]]; then
    echo "FAIL $1: exit $rc, wanted $2 with \"$3\"; said: $out"
    failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}

mkdir -p "$tree/core" "$tree/look" "$tree/world" "$tree/app"
printf '#pragma once\n' >"$tree/core/colour.h"
printf '#include "look/draw.h"\n\n#include <vector>\n\n#include "core/colour.h"\n' >"$tree/look/draw.cpp"
printf '#pragma once\n#include "core/colour.h"\n#include "look/draw.h"\n' >"$tree/world/world.h"
printf '#include "world/world.h"\n#include "look/draw.h"\n#include "platform/win32_api.h"\n' >"$tree/app/tick.cpp"
expect "a tree within its layers" 0 "every include within its layer"

printf '#include "world/world.h"\n' >>"$tree/look/draw.cpp"
expect "look/ including the world" 1 "look/draw.cpp: includes world/world.h"
sed -i '$d' "$tree/look/draw.cpp"

printf '  #  include "platform/win32_api.h"\n' >"$tree/look/noise.h"
expect "look/ including the platform, however spaced" 1 "look/noise.h: includes platform/win32_api.h"
rm "$tree/look/noise.h"

mkdir -p "$tree/toy"
printf '#pragma once\n' >"$tree/toy/odd.h"
expect "a folder outside the table" 1 "the folder toy is not in the table"
rm -r "$tree/toy"

expect "the tree mended" 0 "every include within its layer"

if bash "$check" >/dev/null 2>&1; then
  echo "FAIL no argument: exit 0"
  failures=$((failures + 1))
else
  echo "ok   no argument"
fi

[ "$failures" -eq 0 ]
