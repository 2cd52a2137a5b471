#!/usr/bin/env bash
# Installs, with apt, every Debian package the project needs that is missing,
# and the packages named as arguments (what one script alone needs, such as
# scripts/record.sh's ffmpeg). Idempotent and quiet; works as root with no
# terminal (or through sudo).
set -eu

packages=(
  g++ cmake ninja-build pkg-config
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth xdotool x11-utils imagemagick python3 jq
  doctest-dev libpng-dev nlohmann-json3-dev
  clang libclang-rt-14-dev lld
  icoutils procps
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
