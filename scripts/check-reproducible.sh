#!/usr/bin/env bash
# Builds the current commit twice with ./build.sh, from two fresh clones in
# folders of different names and lengths, and compares the two dist/ trees
# file by file. Prints each file's verdict and ends "identical" or names what
# differs (exit status 1). What is not committed is not checked.
# Usage: scripts/check-reproducible.sh [--keep]   (--keep: leave the clones in place)
#   ORRIVANE_JOBS=N   build jobs for each build (default: build.sh's, every CPU)
set -euo pipefail
cd "$(dirname "$0")/.."
keep=false
[ "${1:-}" = "--keep" ] && keep=true
commit=$(git rev-parse HEAD)
[ -z "$(git status --porcelain --untracked-files=no)" ] || echo "check-reproducible: uncommitted changes are not built"

work=$(mktemp -d /tmp/orrivane-repro.XXXXXX)
first=$work/a
second=$work/a-second-checkout-with-a-longer-name
cleanup() { $keep || rm -rf "$work"; }
trap cleanup EXIT

for clone in "$first" "$second"; do
  echo "== $clone: clone and build $commit"
  git clone -q --no-local . "$clone"
  git -C "$clone" checkout -q --detach "$commit"
  if ! (cd "$clone" && ./build.sh >"$clone.build.log" 2>&1); then
    keep=true
    echo "check-reproducible: ./build.sh failed in $clone (log: $clone.build.log)" >&2
    tail -20 "$clone.build.log" >&2
    exit 2
  fi
done

echo "== comparing $first/dist and $second/dist"
status=0
files=$( (cd "$first/dist" && find . -type f; cd "$second/dist" && find . -type f) | LC_ALL=C sort -u)
count=0
while IFS= read -r file; do
  count=$((count + 1))
  a=$first/dist/$file
  b=$second/dist/$file
  if [ ! -f "$a" ] || [ ! -f "$b" ]; then
    echo "only in one build: ${file#./}"
    status=1
  elif cmp -s "$a" "$b"; then
    echo "identical: ${file#./} ($(stat -c %s "$a") bytes)"
  else
    echo "DIFFERENT: ${file#./} ($(cmp -l "$a" "$b" 2>/dev/null | wc -l) bytes differ)"
    status=1
  fi
done <<<"$files"
if [ $status -eq 0 ]; then
  echo "check-reproducible: all $count files under dist/ identical ($commit)"
else
  keep=true
  echo "check-reproducible: dist/ differs between the builds; both kept in $work"
fi
exit $status
