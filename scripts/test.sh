#!/usr/bin/env bash
# The whole test suite, from a fresh Debian machine:
#   1. installs what is missing (scripts/setup.sh);
#   2. native unit tests under AddressSanitizer and UndefinedBehaviorSanitizer;
#      then, built without the vector lanes, the unit tests and pinned outputs;
#   3. the Windows build, its unit tests under Wine and the end-to-end tests of
#      the real zibber.exe under Wine on a private Xvfb display;
#   4. the same unit tests built by a second compiler (clang), under Wine.
# Ends with one summary line: "tests: N passed, M failed".
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh || { echo "setup failed"; exit 1; }

jobs=$(nproc 2>/dev/null || echo 2)
passed=0
failed=0
status=0

# Runs ctest for a preset and adds its counts to the totals.
run_ctest() {
  local preset=$1 log
  log=$(mktemp)
  ctest --preset "$preset" "${@:2}" 2>&1 | tee "$log"
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    echo "test: ctest ($preset) gave no summary"
    failed=$((failed + 1)); status=1
  else
    local nf total
    nf=$(sed -E 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + total - nf)); failed=$((failed + nf))
    [ "$nf" -eq 0 ] || status=1
  fi
  rm -f "$log"
}

build() {
  local preset=$1
  cmake --preset "$preset" -DZIBBER_WERROR=ON >/dev/null &&
    cmake --build --preset "$preset" -j "$jobs"
}

echo "== native unit tests (sanitizers)"
if build native-asan; then
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest native-asan
else
  echo "test: native build failed"; failed=$((failed + 1)); status=1
fi

echo "== native tool build"
if ! build native; then
  echo "test: native tool build failed"; failed=$((failed + 1)); status=1
fi

echo "== native unit tests and pinned outputs, every lane a plain double"
if build native-nolanes; then
  run_ctest native-nolanes
else
  echo "test: native build without the lanes failed"; failed=$((failed + 1)); status=1
fi

echo "== Windows builds (GCC, clang), tests under Wine"
windows_presets=()
for preset in windows windows-clang; do
  if build "$preset"; then
    windows_presets+=("$preset")
  else
    echo "test: Windows build ($preset) failed"; failed=$((failed + 1)); status=1
  fi
done
if [ ${#windows_presets[@]} -gt 0 ]; then
  . scripts/lib/wine-env.sh
  trap zb_wine_down EXIT
  # The end-to-end tests move the pointer and press keys: always on a private
  # display of known size, never on the user's own.
  unset DISPLAY
  if zb_wine_up "$root/build/windows"; then
    export ZIBBER_WINE_READY=1
    # The clang preset runs the unit tests and the checks of the program
    # itself; the end-to-end tests need only one compiler's toy.
    for preset in "${windows_presets[@]}"; do run_ctest "$preset"; done
  else
    echo "test: Wine or Xvfb could not start"; failed=$((failed + 1)); status=1
  fi
  zb_wine_down
  trap - EXIT
fi

echo "tests: $passed passed, $failed failed"
exit $status
