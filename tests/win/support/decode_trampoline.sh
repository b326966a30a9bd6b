#!/usr/bin/env bash
# Decodes the bytes that win.branch_trampoline wrote with binutils' objdump:
# every site must disassemble to "call <its slot>", every slot to
# "jmp *0x0(%rip)" followed by the replacement's address.
# usage: decode_trampoline.sh OBJDUMP BYTES_FILE
set -u
objdump=$1 dump=$2
[ -s "$dump" ] || { echo "no bytes in $dump" >&2; exit 1; }
work=$(mktemp -d) && trap 'rm -rf "$work"' EXIT
fail=0 calls=0 jumps=0

disassemble() {  # address hexbytes
  printf '%s' "$2" | xxd -r -p >"$work/raw"
  "$objdump" -D -b binary -mi386:x86-64 --adjust-vma="0x$1" "$work/raw" | grep -E '^ +[0-9a-f]+:'
}

while read -r kind address bytes expected; do
  expected=${expected%$'\r'}
  code=$(disassemble "$address" "$bytes")
  first=$(printf '%s\n' "$code" | head -n 1)
  case "$kind" in
    call)
      calls=$((calls + 1))
      # "  <address>:  e8 .. .. .. ..    call   0x<slot>"
      if ! printf '%s\n' "$first" | grep -Eq "^ +${address}:.*[[:space:]]call[[:space:]]+0x${expected}( |$)"; then
        echo "site $address: expected call 0x$expected, got: $first"; fail=1
      fi
      ;;
    jump)
      jumps=$((jumps + 1))
      operand=$(printf '%x' $((0x$address + 6)))
      if ! printf '%s\n' "$first" | grep -Eq "^ +${address}:.*[[:space:]]jmp[[:space:]]+\*0x0\(%rip\)[[:space:]]+# 0x${operand}( |$)"; then
        echo "slot $address: expected jmp *0x0(%rip) through 0x$operand, got: $first"; fail=1
      fi
      # The 8 bytes after the instruction, read little-endian, are the target.
      le=${bytes:12:16} value=""
      for i in 14 12 10 8 6 4 2 0; do value+=${le:$i:2}; done
      if [ "$((16#$value))" != "$((16#$expected))" ]; then
        echo "slot $address: jumps to 0x$value, expected 0x$expected"; fail=1
      fi
      ;;
    *) echo "unknown line: $kind"; fail=1 ;;
  esac
  printf '%s\n' "$first"
done <"$dump"

[ "$calls" -eq 4 ] && [ "$jumps" -eq 4 ] || { echo "expected 4 sites and 4 slots, got $calls and $jumps"; fail=1; }
exit $fail
