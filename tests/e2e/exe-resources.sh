#!/usr/bin/env bash
# zibber.exe carries the committed application icon, all seven images of it,
# and version information naming the product.
# Usage: exe-resources.sh ZIBBER_EXE COMMITTED_ICO
set -u
exe=$1
ico=$2
command -v wrestool >/dev/null || { echo "FAIL: wrestool missing (scripts/setup.sh installs icoutils)"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
wrestool -x -t 14 -n 1 -o "$dir/group.ico" "$exe" || { echo "FAIL: no icon group 1"; exit 1; }
icons=$(wrestool -l -t 3 "$exe" | grep -c 'type=icon')
[ "$icons" -eq 7 ] || { echo "FAIL: $icons icon images, expected 7"; exit 1; }
# The extracted file is the committed one, possibly followed by padding.
size=$(stat -c %s "$ico")
cmp -s -n "$size" "$dir/group.ico" "$ico" || { echo "FAIL: the icon in $exe is not $ico"; exit 1; }
[ -z "$(tail -c +$((size + 1)) "$dir/group.ico" | tr -d '\0')" ] || { echo "FAIL: the icon in $exe has more images"; exit 1; }
wrestool -x --raw -t 16 -o "$dir/version.bin" "$exe" || { echo "FAIL: no version information"; exit 1; }
strings=$(tr -d '\0' <"$dir/version.bin")
grep -q 'ProductNameZibber' <<<"$strings" || { echo "FAIL: the version information does not name the product Zibber"; exit 1; }
echo "icon and version information present"
