#!/usr/bin/env bash
# cmake/wine-run, with a wine64 of our own first on PATH that reports how it
# was started: without address-space randomisation (the personality flag
# ADDR_NO_RANDOMIZE, 0x0040000; without it, one Wine start in about 1,500
# dies at once), with Wine's errors on, and the program's exit status passed
# on and said on stderr.
# usage: wine_run_test.sh WINE_RUN
set -u
wine_run=$1
fake=$(mktemp -d) && trap 'rm -rf "$fake"' EXIT
cat >"$fake/wine64" <<'SCRIPT'
#!/bin/sh
echo "personality $(cat /proc/self/personality)"
echo "WINEDEBUG=$WINEDEBUG"
echo "arguments $*"
exit 3
SCRIPT
chmod +x "$fake/wine64"
out=$(env -u ORRIVANE_WINEDEBUG PATH="$fake:$PATH" WINEPREFIX="$fake" "$wine_run" 'C:\game\prog.exe' one 2>"$fake/err")
status=$?
err=$(cat "$fake/err")
printf '%s\n--- stderr:\n%s\n' "$out" "$err"
fail=0
personality=$(sed -n 's/^personality //p' <<<"$out")
if [ -z "$personality" ] || [ $((0x$personality & 0x0040000)) -eq 0 ]; then
  echo "FAILED: Wine runs with address-space randomisation (personality ${personality:-?}); setarch -R:"
  setarch -R true 2>&1 | sed 's/^/   /'
  fail=1
fi
grep -qx 'WINEDEBUG=fixme-all' <<<"$out" || { echo "FAILED: Wine's errors are not on"; fail=1; }
grep -qx 'arguments C:\\game\\prog.exe one' <<<"$out" || { echo "FAILED: the arguments did not reach Wine"; fail=1; }
[ $status -eq 3 ] || { echo "FAILED: exit status $status, the program's was 3"; fail=1; }
grep -qx 'wine-run: C:\\game\\prog.exe exited with status 3' <<<"$err" \
  || { echo "FAILED: the exit status is not said on stderr"; fail=1; }
exit $fail
