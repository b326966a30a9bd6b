#!/usr/bin/env bash
# A long series of the profile reader's model against the platform's reader
# under Wine: the generated files of win.profile_model (one seed a file), split
# into parts that run side by side. Prints each part's count of differing files
# and the first differences with their files in hex.
# Usage: scripts/profile-model-run.sh [FILES] [FIRST_SEED]   (100000 files from
#        seed 1000000 unless given; the suite's own run starts at seed 1)
# Environment: PROFILE_MODEL_PARTS (processes at once, default 4).
set -uo pipefail
cd "$(dirname "$0")/.."
files=${1:-100000}
first=${2:-1000000}
parts=${PROFILE_MODEL_PARTS:-4}
build=$PWD/build/windows
exe=$build/tests/win/config/win.profile_model.exe
cmake --preset windows >/dev/null && cmake --build --preset windows -j 8 --target win.profile_model >/dev/null \
  || { echo "profile-model-run: the build failed"; exit 1; }
prefix=$build/wineprefix
cmake/wine-prefix start "$prefix" || exit 1
trap 'cmake/wine-prefix stop "$prefix"' EXIT

logs=$build/profile_model_run
rm -rf "$logs" && mkdir -p "$logs"
# A copy of its own, so that a build meanwhile leaves the run alone.
cp "$exe" "$logs/" && exe=$logs/$(basename "$exe")
start=$(date +%s)
per=$(((files + parts - 1) / parts))
pids=()
for ((p = 0; p < parts; p++)); do
  seed=$((first + p * per))
  count=$((files - p * per < per ? files - p * per : per))
  ((count > 0)) || break
  WINEPREFIX=$prefix ORRIVANE_PROFILE_FILES=$count ORRIVANE_PROFILE_SEED=$seed \
    cmake/wine-run "$exe" --gtest_filter=ProfileModel.ReadsGeneratedFilesAsThePlatformReads \
    >"$logs/part-$p.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
summaries=$(grep -ah "^profile model:" "$logs"/part-*.log | tr -d '\r')
echo "$summaries"
# Every part must have said its count, and none may differ.
[ "$(grep -c " 0 differing" <<<"$summaries")" -eq "${#pids[@]}" ] || status=1
if [ $status -ne 0 ]; then
  for log in "$logs"/part-*.log; do
    grep -aq " 0 differing" "$log" || { echo "== $log"; cat "$log"; }
  done
  echo "profile-model-run: a part differed or did not finish ($(($(date +%s) - start)) s; logs in $logs)"
  exit 1
fi
echo "profile-model-run: $files files from seed $first, no difference ($(($(date +%s) - start)) s)"
