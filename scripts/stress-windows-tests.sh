#!/usr/bin/env bash
# Runs the Windows tests (the whole ctest suite of build/windows: the GoogleTest
# programs, the stand-in scenarios and the preview's Windows cases, under Wine)
# many times in a row on a machine made busy on purpose: every CPU kept busy
# by a spinning process, and a second Wine prefix of its own running Windows
# programs all the while. A test that can fail by chance fails here.
# Counts the failing runs and prints each failure's output.
# Usage: scripts/stress-windows-tests.sh [RUNS]      (RUNS: 30 unless given)
# Environment: STRESS_LOAD (spinning processes, default: nproc),
#              STRESS_JOBS (ctest -j, default: nproc),
#              STRESS_FRESH=1 (each run makes the build's prefix afresh: its
#              first boot under the load, in wine.start).
# Logs: build/windows/stress/run-<n>.log, one per run; for a failed run also
# run-<n>/ (ctest's LastTest.log, the failed scenarios' folders).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-30}
load=${STRESS_LOAD:-$(nproc)}
jobs=${STRESS_JOBS:-$(nproc)}
scripts/deps.sh >/dev/null || exit 1

echo "== building the windows preset"
cmake --preset windows >/dev/null && cmake --build --preset windows -j "$(nproc)" >/dev/null \
  || { echo "stress: the build failed"; exit 1; }

build=$root/build/windows
logs=$build/stress
rm -rf "$logs" && mkdir -p "$logs"
wine=""
for w in wine64 /usr/lib/wine/wine64 wine; do
  if command -v "$w" >/dev/null 2>&1; then wine=$w; break; fi
done
server=""
for s in wineserver /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver; do
  if command -v "$s" >/dev/null 2>&1; then server=$s; break; fi
done

# The second prefix: another program's Wine on the same machine, booted fresh
# and then kept busy starting processes, as another build's tests would.
other=$logs/other-prefix
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  WINEPREFIX=$other "$server" -k >/dev/null 2>&1
}
trap cleanup EXIT
trap 'exit 130' INT TERM

for ((i = 0; i < load; i++)); do
  (while :; do :; done) &
  pids+=($!)
done
started=$logs/other-prefix-programs
: >"$started"
(
  export WINEPREFIX=$other WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
  while :; do
    "$wine" cmd /c "echo busy & dir /s C:\\windows\\system32 >nul" >/dev/null 2>&1 </dev/null
    echo >>"$started"
  done
) &
pids+=($!)

echo "== $(date -u '+%F %H:%M') UTC, commit $(git rev-parse --short HEAD 2>/dev/null || echo '?')"
echo "== $runs runs of the Windows tests (ctest -j $jobs) beside $load spinning processes and a busy second prefix"
failed_runs=0
declare -A failed_tests=()
start=$(date +%s)
for ((n = 1; n <= runs; n++)); do
  log=$logs/run-$n.log
  t0=$(date +%s)
  [ "${STRESS_FRESH:-0}" = 1 ] && rm -rf "$build/wineprefix"
  ctest --test-dir "$build" -j "$jobs" --output-on-failure >"$log" 2>&1
  status=$?
  t1=$(date +%s)
  tests=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$log")
  loadavg=$(cut -d' ' -f1 /proc/loadavg)
  if [ $status -eq 0 ]; then
    echo "run $n: passed, ${tests:-?} tests ($((t1 - t0)) s, load $loadavg)"
  else
    failed_runs=$((failed_runs + 1))
    names=$(sed -n -E 's/^[[:space:]]*[0-9]+ - ([^ ]+) \(.*\)$/\1/p' "$log" | tr '\n' ' ')
    echo "run $n: FAILED ($((t1 - t0)) s, load $loadavg): ${names:-see $log}"
    for t in $names; do failed_tests[$t]=$((${failed_tests[$t]:-0} + 1)); done
    # Kept before the next run overwrites them: ctest's full log and each
    # failed scenario's transcript and Wine's messages.
    kept=$logs/run-$n
    mkdir -p "$kept"
    cp "$build/Testing/Temporary/LastTest.log" "$kept/" 2>/dev/null
    for t in $names; do
      case "$t" in
        standin.*) cp -r "$build/scenarios/${t#standin.}" "$kept/" 2>/dev/null ;;
        preview.plugin_log.*) cp -r "$build/scenarios/preview_${t#preview.plugin_log.}" "$kept/" 2>/dev/null ;;
      esac
    done
    echo "    (kept in $kept)"
    # The output of every failing test, as ctest printed it.
    awk '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /{show = /\*\*\*/} /^ +Start +[0-9]+: /{show=0} show' "$log" \
      | sed 's/^/    | /'
  fi
done
end=$(date +%s)

echo "== stress: $runs runs, $failed_runs failed, $((end - start)) s in all, on $(nproc) CPUs" \
  "($(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1)); the second prefix ran" \
  "$(wc -l <"$started") programs meanwhile"
for t in "${!failed_tests[@]}"; do echo "   $t failed ${failed_tests[$t]} times"; done
[ $failed_runs -eq 0 ]
