#!/usr/bin/env bash
# Builds the world fuzzer with clang and runs it for a bounded time over the
# corpus kept in the repository (new finds go to BUILD_DIR/corpus, replaced
# at every run).
#   tests/fuzz/run.sh [SECONDS] [BUILD_DIR]     (default 60 s, build/fuzz)
# Exit status 0 when nothing was found; a crash leaves its input in BUILD_DIR.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-60}
build=${2:-$here/../../build/fuzz}
case $seconds in '' | *[!0-9]*) echo "run.sh: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;; esac
command -v clang++ >/dev/null || { echo "run.sh: clang++ is missing (scripts/setup.sh installs it)" >&2; exit 2; }
# Ninja, as the presets use: a bare machine has no make. A folder configured
# for another generator (or left half configured) starts again; its corpus stays.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j 2 >/dev/null
# Every run starts from the repository's corpus alone. The finds of earlier
# runs pile up into thousands of inputs, and replaying them all before the
# search begins came to take the whole of a ten-minute run.
work="$build/corpus"
rm -rf "$work"
mkdir -p "$work"
cd "$build"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ./world-fuzzer -max_total_time="$seconds" -max_len=4096 -timeout=30 -print_final_stats=1 "$work" "$here/corpus"
