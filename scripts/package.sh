#!/usr/bin/env bash
# Makes the release package dist/zibber-VERSION-windows-x64.zip: zibber.exe,
# README.txt (the users' guide, with Windows' line ends) and SHA256SUMS. The
# version is the CMake project's. The same commit gives the same bytes on any
# machine with the same Debian packages: the link writes no time, the objects
# no folder of the tree, the zip fixed times and order. Prints the zip's path
# and SHA-256. Installs and builds what it needs, as the other scripts.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
[ $# -eq 0 ] || { echo "usage: scripts/package.sh (no arguments)" >&2; exit 2; }
bash scripts/setup.sh
build="$root/build/release"
log=$(mktemp)
if ! { cmake --preset release && cmake --build --preset release -j "$(nproc)"; } >"$log" 2>&1; then
  cat "$log"; rm -f "$log"
  echo "package: the build failed" >&2
  exit 1
fi
rm -f "$log"
version=$(sed -n 's/^#define ZIBBER_VERSION_TEXT "\(.*\)"$/\1/p' "$build/res/zibber_version.h")
[ -n "$version" ] || { echo "package: no version in $build/res/zibber_version.h" >&2; exit 1; }

stage="$build/package"
cp "$build/zibber.exe" "$stage/zibber.exe"
(cd "$stage" && sha256sum zibber.exe README.txt >SHA256SUMS)
mkdir -p dist
zip="$root/dist/zibber-$version-windows-x64.zip"
python3 scripts/lib/make-zip.py "$zip" "$stage/zibber.exe" "$stage/README.txt" "$stage/SHA256SUMS"
echo "package: $zip"
echo "sha256: $(sha256sum "$zip" | cut -d' ' -f1)"
