#!/usr/bin/env bash
# Runs a browser test: installs the pinned npm packages into WORK_DIR (again
# only when package-lock.json changed), then runs SCRIPT (the widget movie's
# test unless given), which drives headless Chromium.
# Usage: run.sh WORK_DIR MOVIE_DIR [SCRIPT [ARGUMENTS...]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$1
movies=$2
mkdir -p "$work"
if [ ! -d "$work/node_modules" ] || ! cmp -s "$here/package-lock.json" "$work/package-lock.json"; then
  rm -f "$work/package-lock.json"
  cp "$here/package.json" "$work/package.json"
  cp "$here/package-lock.json" "$work/package-lock.json.part"
  if ! (cd "$work" && mv package-lock.json.part package-lock.json && npm ci --no-audit --no-fund --loglevel=error); then
    rm -f "$work/package-lock.json"   # so the next run installs again
    exit 1
  fi
fi
script=${3:-widget_test.mjs}
shift $(( $# < 3 ? $# : 3 ))
exec node "$here/$script" "$work" "$movies" "$@"
