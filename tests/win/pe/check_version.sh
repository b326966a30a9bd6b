#!/usr/bin/env bash
# The version resource of a shipped binary, read back by binutils' windres:
# the numeric FILEVERSION and PRODUCTVERSION and the texts Windows' file
# properties show must all carry the project's version.
# LegalCopyright follows the licence: LICENSE's copyright line and its name.
# usage: check_version.sh WINDRES FILE VERSION FILENAME LICENSE
set -euo pipefail
windres=$1 file=$2 version=$3 filename=$4 license=$5
rc=$("$windres" -i "$file" -O rc)
IFS=. read -r major minor patch tweak <<<"$version"
numbers="$major, $minor, $patch, ${tweak:-0}"
fail=0
expect() {  # pattern, what
  grep -Eq "$1" <<<"$rc" || { echo "$file: no $2 (${1})"; fail=1; }
}
expect "^ *FILEVERSION $numbers\$" "FILEVERSION $numbers"
expect "^ *PRODUCTVERSION $numbers\$" "PRODUCTVERSION $numbers"
expect "VALUE \"FileVersion\", \"${version//./\\.}\"" "FileVersion $version"
expect "VALUE \"ProductVersion\", \"${version//./\\.}\"" "ProductVersion $version"
expect 'VALUE "ProductName", "Orrivane"' "ProductName"
expect 'VALUE "FileDescription", "[^"]+"' "FileDescription"
expect "VALUE \"OriginalFilename\", \"${filename//./\\.}\"" "OriginalFilename $filename"
licence_name=$(head -n 1 "$license")
copyright=$(grep -m 1 '^Copyright ' "$license")
legal="$copyright; $licence_name"
grep -Fq "VALUE \"LegalCopyright\", \"$legal\"" <<<"$rc" || { echo "$file: no LegalCopyright \"$legal\""; fail=1; }
[ $fail -eq 0 ] || { printf '%s\n' "$rc"; exit 1; }
echo "$filename: version $version, $legal"
