#!/usr/bin/env bash
# The folders of src/ are layers: each may include from the folders listed
# beside it and from no other, so that the tree reads bottom-up and look/
# stays a set of pure kernels. A folder that is not in the table fails too:
# a new one is placed here first.
#
# Usage: include-layers.sh SOURCE_DIR    (the src/ folder to check)
set -u

# folder            may include from
layers='
core                core
platform            core platform
look                core look
icons               core platform icons world
world               core platform look icons world
physics             core platform icons world physics
menu                core platform look icons world physics menu app
app                 core platform look icons world physics menu app
platform/windows    core platform platform/windows app
'
# icons may read the world for the display scale alone, which the desktop's
# spacing is measured in; the world holds the desktop. The menu is the
# application's as much as the ball windows are, and works on both.

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: include-layers.sh SOURCE_DIR (the src/ folder to check)" >&2
  exit 2
fi
src=$(cd "$1" && pwd)

allowed() {  # folder -> its list, or nothing
  awk -v f="$1" '$1 == f { $1 = ""; print; found = 1 } END { exit !found }' <<<"$layers"
}

bad=0
files=0
while IFS= read -r file; do
  files=$((files + 1))
  rel=${file#"$src"/}
  folder=$(dirname "$rel")
  if ! list=$(allowed "$folder"); then
    echo "$rel: the folder $folder is not in the table of layers" >&2
    bad=$((bad + 1))
    continue
  fi
  while IFS= read -r line; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$line")
    from=$(dirname "$target")
    [ "$from" = . ] && from=$folder  # beside the file
    if [[ " $list " != *" $from "* ]]; then
      echo "$rel: includes $target, but $folder/ may include only from:$list" >&2
      bad=$((bad + 1))
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [ "$files" -eq 0 ]; then
  echo "include-layers: no sources under $src" >&2
  exit 2
fi
if [ "$bad" -ne 0 ]; then
  echo "include-layers: $bad finding(s) against the layers, in $files files" >&2
  exit 1
fi
echo "include-layers: $files files, every include within its layer"
