#!/usr/bin/env bash
# The settings watcher under Wine, in the real plug-in: the CPU of an idle
# stretch (with the shipped Orrivane.ini, and with every switch off, where no
# watcher runs: the control), then the time from a save to the bar, for each
# way a mod manager deploys the file: in place in Data, Data's file a hard
# link or a symbolic link to the manager's copy, which is saved in place or
# by rename (written beside it and renamed over it).
#
#   bench/wine_watcher_bench.sh [idle seconds (600)] [Orrivane.dll (build/windows's)] [saves (30)]
#
# An idle time of 0 skips the idle stretches.
#
# Each run has a prefix of its own (a copy of build/windows/wineprefix) and its
# own wineserver. The CPU is the time on a CPU of every thread of the stand-in
# and of the wineserver (/proc/<pid>/task/*/schedstat, nanoseconds), read when
# the scenario says the stretch begins and ends.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
idle=${1:-600}
plugin=$(realpath "${2:-build/windows/src/plugin/Orrivane.dll}")
saves=${3:-30}
standin=$root/build/windows/standin/standin.exe
[ -f "$plugin" ] && [ -f "$standin" ] && [ -d build/windows/wineprefix ] || {
  echo "build the windows preset and run its tests once first (the prefix)" >&2
  exit 2
}
work=$(mktemp -d /tmp/orrivane-watch-bench.XXXXXX)
cp -a build/windows/wineprefix "$work/prefix"
export WINEPREFIX=$work/prefix
wineserver=/usr/lib/wine/wineserver64
"$wineserver" -f -p >/dev/null 2>&1 &
server=$!
trap '"$wineserver" -k >/dev/null 2>&1 || true; wait $server 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1

# Nanoseconds on a CPU of all threads of process $1.
cpu() {
  local total=0 t
  for t in /proc/"$1"/task/*/schedstat; do total=$((total + $(cut -d' ' -f1 "$t" 2>/dev/null || echo 0))); done
  echo $total
}
# The stand-in of this prefix.
standin_pid() {
  local p
  for p in /proc/[0-9]*; do
    if { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" &&
      { tr '\0' '\n' <"$p/cmdline"; } 2>/dev/null | head -n 1 | grep -q 'standin\.exe$'; then
      basename "$p"
      return
    fi
  done
}
await() {  # line file
  for _ in $(seq 1 $((idle * 10 + 600))); do grep -q "$1" "$2" && return 0; sleep 0.1; done
  echo "no line '$1' in $2" >&2
  exit 1
}
game() {  # ini
  rm -rf "$work/game"
  mkdir -p "$work/game/data/SKSE/Plugins"
  cp "$standin" "$work/game/"
  cp "$plugin" "$work/game/data/SKSE/Plugins/Orrivane.dll"
  cp "$1" "$work/game/data/SKSE/Plugins/Orrivane.ini"
}

idle_run() {  # what ini
  game "$2"
  local out=$work/game/out.txt
  (cd "$work/game" && ORRIVANE_IDLE_SECONDS=$idle "$root/cmake/wine-run" ./standin.exe bench_watcher_idle >"$out" 2>/dev/null) &
  local runner=$!
  await 'idle begins' "$out"
  local pid
  pid=$(standin_pid)
  local own0 srv0 own1 srv1
  own0=$(cpu "$pid") srv0=$(cpu $server)
  await 'idle ends' "$out"
  own1=$(cpu "$pid") srv1=$(cpu $server)
  touch "$work/game/sampled"
  wait $runner
  awk -v what="$1" -v s="$idle" -v o=$((own1 - own0)) -v w=$((srv1 - srv0)) 'BEGIN {
    printf "idle %d s, %s: stand-in %.4f s CPU, wineserver %.4f s; an hour: %.4f s and %.4f s, %.4f s in all\n",
      s, what, o / 1e9, w / 1e9, o / 1e9 * 3600 / s, w / 1e9 * 3600 / s, (o + w) / 1e9 * 3600 / s }'
}

if [ "$idle" -gt 0 ]; then
  idle_run "the shipped file" packaging/Orrivane.ini
  idle_run "every switch off (no watcher)" tests/standin/nametext_all_off.ini
fi

# Data's file linked to the manager's copy (mods/Orrivane/Orrivane.ini beside
# standin.exe) by `ln` or `ln -s`, as a manager deploys it: Wine sees a hard
# link as the same file, and a symbolic link as the file it names.
deploy() {  # ln-option
  local data=$work/game/data/SKSE/Plugins/Orrivane.ini copy=$work/game/mods/Orrivane/Orrivane.ini
  mkdir -p "$(dirname "$copy")"
  mv "$data" "$copy"
  ln $1 "$copy" "$data"
}
saves_run() {  # what [environment...]
  local what=$1
  shift
  (cd "$work/game" && env ORRIVANE_SAVES="$saves" "$@" "$root/cmake/wine-run" ./standin.exe bench_save_to_bar 2>/dev/null) |
    grep '^\[bench\]' | sed "s/^\[bench\] /[bench] $what: /"
}
game packaging/Orrivane.ini
saves_run "in place in Data"
game packaging/Orrivane.ini && deploy ""
saves_run "a hard link, the copy edited in place" ORRIVANE_MANAGER_COPY=1 ORRIVANE_PIECES=0
game packaging/Orrivane.ini && deploy -s
saves_run "a symbolic link, its target edited in place" ORRIVANE_MANAGER_COPY=1 ORRIVANE_PIECES=0
game packaging/Orrivane.ini && deploy -s
saves_run "a symbolic link, its target saved by rename" ORRIVANE_MANAGER_COPY=1 ORRIVANE_PIECES=0 \
  ORRIVANE_SAVE_BY_RENAME=1
# Saved by rename, the copy is a new file: Data keeps the old one.
game packaging/Orrivane.ini && deploy ""
saves_run "a hard link, the copy saved by rename" ORRIVANE_MANAGER_COPY=1 ORRIVANE_PIECES=0 \
  ORRIVANE_SAVE_BY_RENAME=1 ORRIVANE_SAVES=3 ORRIVANE_GIVE_UP_MS=10000
