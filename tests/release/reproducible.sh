#!/usr/bin/env bash
# Two builds of the release package from two copies of the tree, at folders
# of different names and depths, one after the other: the same zibber.exe and the
# same zip, byte for byte, and a zip that holds what it should.
# Usage: reproducible.sh SOURCE_DIR WORK_DIR
set -u
src=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
# The tree as git sees it (committed or not, ignored files left out).
files="$work/files"
git -C "$src" ls-files -z --cached --others --exclude-standard >"$files" || { echo "FAIL: $src is not a git work tree"; exit 1; }
one="$work/one/zibber"
two="$work/second-copy/of/the/tree"
for tree in "$one" "$two"; do
  mkdir -p "$tree"
  (cd "$src" && xargs -0 cp --parents -t "$tree" <"$files" 2>/dev/null) || { echo "FAIL: could not copy the tree"; exit 1; }
done
# One after the other, not side by side: two links in the same second would
# hide a time stamp.
for n in one two; do
  [ $n = one ] && tree=$one || tree=$two
  if ! bash "$tree/scripts/package.sh" >"$work/$n.log" 2>&1; then
    echo "FAIL: the package build in copy $n failed:"; cat "$work/$n.log"; exit 1
  fi
done
zip_one=$(sed -n 's/^package: //p' "$work/one.log")
zip_two=$(sed -n 's/^package: //p' "$work/two.log")
[ -f "$zip_one" ] && [ -f "$zip_two" ] || { echo "FAIL: a build named no zip"; exit 1; }
[ "$(basename "$zip_one")" = "$(basename "$zip_two")" ] || { echo "FAIL: the zips are named differently"; exit 1; }
status=0
cmp "$one/build/release/zibber.exe" "$two/build/release/zibber.exe" || { echo "FAIL: the two zibber.exe differ"; status=1; }
cmp "$zip_one" "$zip_two" || { echo "FAIL: the two zips differ"; status=1; }
grep -q "^sha256: $(sha256sum "$zip_one" | cut -d' ' -f1)$" "$work/one.log" || { echo "FAIL: the printed SHA-256 is not the zip's"; status=1; }
version=$(sed -n 's/^#define ZIBBER_VERSION_TEXT "\(.*\)"$/\1/p' "$one/build/release/res/zibber_version.h")
python3 "$src/tests/release/check_package.py" "$zip_one" "$version" || status=1
[ $status -eq 0 ] && echo "two builds, the same $(basename "$zip_one"): $(sha256sum "$zip_one" | cut -d' ' -f1)"
exit $status
