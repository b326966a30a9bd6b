#!/usr/bin/env bash
# Builds and runs every test suite: the native rules (also under ASan+UBSan,
# and the thread tests under ThreadSanitizer),
# the Windows tests and the stand-in scenarios under Wine, then a short run of
# each fuzz target.
set -uo pipefail
cd "$(dirname "$0")"
scripts/deps.sh --browser || exit 1

jobs=$(nproc)
status=0
# The C++ layout: any file clang-format would change fails the run (named, with the fix).
echo "== format: clang-format check"
scripts/check-format.sh || status=1
for preset in native native-asan native-tsan windows; do
  echo "== $preset: configure and build"
  if ! cmake --preset "$preset" >/dev/null || ! cmake --build --preset "$preset" -j "$jobs"; then
    echo "== $preset: build failed"
    status=1
    continue
  fi
done
for preset in native native-asan native-tsan windows; do
  [ -f "build/$preset/CTestTestfile.cmake" ] || continue
  echo "== $preset: tests"
  ctest --preset "$preset" -j "$jobs" || status=1
done
# The libFuzzer targets (clang): a short bounded run of each over its seeds.
echo "== fuzz: configure, build and run"
if cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "$jobs"; then
  ctest --preset fuzz -j "$jobs" || status=1
else
  echo "== fuzz: build failed"; status=1
fi
[ $status -eq 0 ] && echo "test.sh: all suites passed" || echo "test.sh: FAILURES above"
exit $status
