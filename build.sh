#!/usr/bin/env bash
# Builds the mod into dist/ and plays the demo in the stand-in under Wine.
#   dist/Data/...                 the mod, laid out as the game's Data folder
#                                 (the settings page Orrivane-Settings.html at its root)
#   dist/Orrivane-<version>.zip   the archive for a mod manager (root = Data's content)
#   dist/tools/orrivane-preview   the settings preview, built for this machine
# Two builds of one commit give the same bytes (scripts/check-reproducible.sh).
# ORRIVANE_JOBS=N limits the build's jobs (default: one per CPU).
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
scripts/deps.sh

jobs=${ORRIVANE_JOBS:-$(nproc)}

echo "== building (Windows cross build and native tools)"
cmake --preset windows >/dev/null
# The project's version, as CMake read it from CMakeLists.txt.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
[ -n "$version" ] || { echo "build.sh: no project version in build/windows/CMakeCache.txt" >&2; exit 1; }
cmake --build --preset windows -j "$jobs" --target Orrivane standin OrrivanePreview
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs" --target widget_movie orrivane-preview settings_page

win=build/windows
native=build/native
data=dist/Data
echo "== laying out $data"
rm -rf "$data" dist/tools
mkdir -p "$data/SKSE/Plugins" "$data/Interface/Exported" dist/tools
# The build's binaries are the shipped ones: no symbol table, no DWARF. The
# plug-in's PDB lies beside it, where crash loggers look for it.
cp "$win/src/plugin/Orrivane.dll" "$win/src/plugin/Orrivane.pdb" "$data/SKSE/Plugins/"
cp packaging/Orrivane.ini "$data/SKSE/Plugins/"
cp "$win/tools/preview/OrrivanePreview.exe" "$data/SKSE/Plugins/"
# The game's own HUD lives in Interface/Exported, HUD replacers put theirs in
# Interface; a relative loadMovie resolves against the HUD movie's folder.
cp "$native/movie/EnemyHealthNumbers.swf" "$data/Interface/"
cp "$native/movie/EnemyHealthNumbers.swf" "$data/Interface/Exported/"
cp packaging/README-player.md "$data/Orrivane-README.md"
# The settings page, beside the player's README: it opens with a double-click
# and needs nothing else.
cp "$native/tools/settings-page/Orrivane-Settings.html" packaging/Orrivane-Settings.png "$data/"
# Beside the player's README at the root of Data, named after the mod: a mod
# manager merges every mod's files into one Data folder, where a plain LICENSE
# or CHANGELOG.md of two mods would overwrite each other.
cp LICENSE "$data/Orrivane-LICENSE.txt"
cp CHANGELOG.md "$data/Orrivane-CHANGELOG.md"
cp packaging/Orrivane-README.png "$data/"
cp "$native/tools/preview/orrivane-preview" dist/tools/

# The archive holds the same bytes whoever builds the commit: every file and
# folder dated by the commit (in UTC), the same permissions, the names in one
# sorted order, no owner or extra time fields (-X).
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || SOURCE_DATE_EPOCH=
fi
archive=dist/Orrivane-$version.zip
rm -f "$archive"
if [ -n "$SOURCE_DATE_EPOCH" ]; then
  chmod -R u=rwX,go=rX "$data"
  find "$data" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
else
  echo "build.sh: not a git checkout and no SOURCE_DATE_EPOCH: the archive's file times are the build's" >&2
fi
(cd "$data" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | TZ=UTC0 zip -q -X -@ "$root/$archive")
echo "== wrote $archive"
# What it holds, with the sizes the README bounds.
(cd "$data" && find . -type f -printf '   %P  %s bytes\n' | LC_ALL=C sort)

echo "== the demo: the stand-in plays the game and SKSE, under Wine"
prefix=$root/$win/wineprefix
cmake/wine-prefix start "$prefix"
trap 'cmake/wine-prefix stop "$prefix"' EXIT
# The demo plays the mod as it ships: the packaged DLL and Orrivane.ini.
cmake -DNAME=demo -DSTANDIN="$root/$win/standin/standin.exe" -DPLUGIN="$root/$data/SKSE/Plugins/Orrivane.dll" \
      -DINI="$root/$data/SKSE/Plugins/Orrivane.ini" -DWORKDIR="$root/$win/scenarios/demo" \
      -DWINEPREFIX="$prefix" -DWINE_RUN="$root/cmake/wine-run" -P standin/run_scenario.cmake
