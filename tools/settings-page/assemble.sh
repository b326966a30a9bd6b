#!/usr/bin/env bash
# Builds the one self-contained settings page: the page's markup with its
# style, the rules module and the shipped Orrivane.ini (both in base64) and
# its script put in place of their markers. The page's bytes depend only on
# these files and the version.
# Usage: assemble.sh PAGE_DIR RULES.wasm SHIPPED.ini VERSION OUT.html
set -euo pipefail
dir=$1 wasm=$2 ini=$3 version=$4 out=$5
tmp=$out.part
base64 -w0 "$wasm" >"$out.wasm.b64"
base64 -w0 "$ini" >"$out.ini.b64"
# awk puts each file's text in place of its marker line, byte for byte.
awk -v style="$dir/page.css" -v wasm="$out.wasm.b64" -v ini="$out.ini.b64" -v script="$dir/page.js" \
    -v wasi="$dir/wasi.js" -v version="$version" '
  function put(file,   line) { while ((getline line < file) > 0) print line; close(file) }
  $0 == "@STYLE@" { put(style); next }
  $0 == "@SCRIPT@" { put(wasi); put(script); next }
  {
    if (index($0, "@VERSION@")) { sub(/@VERSION@/, version) }
    if (index($0, "@WASM@")) { split($0, parts, "@WASM@"); printf "%s", parts[1]; put(wasm); print parts[2]; next }
    if (index($0, "@INI@")) { split($0, parts, "@INI@"); printf "%s", parts[1]; put(ini); print parts[2]; next }
    print
  }' "$dir/page.html" >"$tmp"
rm -f "$out.wasm.b64" "$out.ini.b64"
mv "$tmp" "$out"
