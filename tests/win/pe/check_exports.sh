#!/usr/bin/env bash
# The plug-in DLL as the host sees it: exactly the two entry points, exported
# under their plain names, and nothing imported but Windows' own DLLs.
set -euo pipefail
dll=$1
dump=$(x86_64-w64-mingw32-objdump -p "$dll")
exports=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[\s*[0-9]*\] //p' | sort)
expected=$(printf 'SKSEPlugin_Load\nSKSEPlugin_Query')
if [ "$exports" != "$expected" ]; then
  echo "exports differ:"; printf '%s\n' "$exports"; exit 1
fi
imports=$(printf '%s\n' "$dump" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
allowed=" kernel32.dll msvcrt.dll shell32.dll shlwapi.dll user32.dll advapi32.dll ntdll.dll "
for i in $imports; do
  case "$allowed" in *" $i "*) ;; *) echo "imports a non-system DLL: $i"; exit 1 ;; esac
done
echo "exports: $(echo $exports); imports: $(echo $imports)"
