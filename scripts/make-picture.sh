#!/usr/bin/env bash
# Makes the READMEs' picture of the enemy health bar again: the settings
# preview draws the bar of a few enemies for the shipped Orrivane.ini as a
# page, and headless Chromium takes its picture.
#   packaging/Orrivane-README.png   (shipped beside the player's README)
# Usage: scripts/make-picture.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --browser
cmake --preset native >/dev/null
cmake --build --preset native -j 8 --target orrivane-preview

work=build/native/picture
rm -rf "$work"
mkdir -p "$work"
page=$work/bars.html
# The shipped file loads without warnings (exit 0); anything else stops here.
build/native/tools/preview/orrivane-preview packaging/Orrivane.ini --player-level 25 --html "$page" \
  --enemy "Wolf" --level 17 --enemy "Bandit" --level 22 --enemy "Bandit Chief" --level 26 \
  --enemy "Troll" --level 34 --enemy "Dragon Priest" --level 45 >/dev/null

# The page's layout (tools/preview/preview_html.h): a 56-pixel title, then 190
# pixels per enemy, 760 wide.
height=$((56 + 190 * 5))
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
"${ORRIVANE_CHROMIUM:-chromium}" --headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update \
  --disable-sync --user-data-dir="$work/profile" "${sandbox[@]}" --hide-scrollbars --force-device-scale-factor=1 \
  --window-size=760,$height --screenshot="$work/bars.png" "file://$PWD/$page" 2>/dev/null
cp "$work/bars.png" packaging/Orrivane-README.png
echo "wrote packaging/Orrivane-README.png"
