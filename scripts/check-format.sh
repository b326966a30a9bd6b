#!/usr/bin/env bash
# Fails, naming the files, when clang-format would change a C or C++ file of
# the project (tracked, or new and not ignored) under the repo's .clang-format.
# The layout is clang-format 14's (Debian 12's clang-format): another version
# formats some constructs otherwise, so only 14 is asked.
# Usage: scripts/check-format.sh        (test.sh runs it)
set -euo pipefail
cd "$(dirname "$0")/.."

tool=""
for name in clang-format-14 clang-format; do
  if command -v "$name" >/dev/null 2>&1 && "$name" --version | grep -q 'version 14\.'; then
    tool=$name
    break
  fi
done
if [ -z "$tool" ]; then
  echo "scripts/check-format.sh: clang-format 14 not found (scripts/deps.sh installs it)" >&2
  exit 1
fi

files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' f; do
    [ -f "$f" ] && files+=("$f")  # a deleted file that is still tracked: nothing to check
  done < <(git ls-files -z --cached --others --exclude-standard -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
else
  # An exported tree without git: every such file but the build folders'.
  while IFS= read -r -d '' f; do files+=("${f#./}"); done \
    < <(find . \( -path ./build -o -path ./dist -o -name node_modules \) -prune -o \
        -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print0)
fi
[ ${#files[@]} -gt 0 ] || exit 0

# Without -Werror clang-format exits 0 on a file it would change, and not 0
# only when it cannot work (a bad .clang-format, an unreadable file).
if ! report=$(printf '%s\0' "${files[@]}" | xargs -0 -n 64 -P 4 "$tool" --dry-run 2>&1); then
  printf '%s\n' "$report" >&2
  echo "scripts/check-format.sh: $tool failed" >&2
  exit 1
fi
# One diagnostic per line that would change; the file is what comes before
# the first ":<line>:<column>: ".
mapfile -t bad < <(printf '%s\n' "$report" |
  sed -n 's/^\(.*\):[0-9][0-9]*:[0-9][0-9]*: \(error\|warning\): .*-Wclang-format-violations.*$/\1/p' | sort -u)
if [ ${#bad[@]} -gt 0 ]; then
  echo "== format: clang-format would change ${#bad[@]} file(s):"
  printf '  %s\n' "${bad[@]}"
  echo "== format: fix with: $tool -i ${bad[*]}"
  echo "   (a table whose columns mean something may sit between // clang-format off and // clang-format on)"
  exit 1
fi
