#!/usr/bin/env bash
# Makes the READMEs' picture of the enemy health bar again: the settings
# preview draws the bar of a few enemies as a page, for the shipped
# Orrivane.ini and, beside it, for the shipped file with its first
# [EnemyHealthText] example (the percentage) in use; headless Chromium takes
# a picture of each and one of the two side by side. Then a picture of the
# settings page with the shipped file.
#   packaging/Orrivane-README.png     (shipped beside the player's README)
#   packaging/Orrivane-Settings.png   (the settings page, in the player's README)
# Usage: scripts/make-picture.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --browser
cmake --preset native >/dev/null
cmake --build --preset native -j 8 --target orrivane-preview settings_page

work=build/native/picture
rm -rf "$work"
mkdir -p "$work"
preview=build/native/tools/preview/orrivane-preview
percent=$work/Orrivane-percent.ini
example='${health} / ${max} (${percent}%)'
# The shipped file with that example's semicolon removed; it must be there.
grep -qxF ";$example" packaging/Orrivane.ini
awk -v commented=";$example" '$0 == commented { print substr($0, 2); next } { print }' packaging/Orrivane.ini >"$percent"
grep -qxF "$example" "$percent"

# Both files load without warnings (exit 0); anything else stops here. The
# second page has one enemy less and, after the bars, the block of the
# figures at a few healths: both pages are the same height.
"$preview" packaging/Orrivane.ini --player-level 25 --html "$work/shipped.html" \
  --enemy "Wolf" --level 17 --enemy "Bandit" --level 22 --enemy "Bandit Chief" --level 26 \
  --enemy "Troll" --level 34 --enemy "Dragon Priest" --level 45 >/dev/null
"$preview" "$percent" --player-level 25 --html "$work/percent.html" \
  --enemy "Wolf" --level 17 --enemy "Bandit Chief" --level 26 \
  --enemy "Troll" --level 34 --enemy "Dragon Priest" --level 45 >/dev/null

# The page's layout (tools/preview/preview_html.h): a 56-pixel title, then 190
# pixels per block, 760 wide.
height=$((56 + 190 * 5))
caption=28
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
shoot() { # page width height picture
  "${ORRIVANE_CHROMIUM:-chromium}" --headless --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$work/profile" "${sandbox[@]}" --hide-scrollbars \
    --force-device-scale-factor=1 --window-size="$2,$3" --screenshot="$4" "file://$PWD/$1" 2>/dev/null
}
shoot "$work/shipped.html" 760 $height "$work/shipped.png"
shoot "$work/percent.html" 760 $height "$work/percent.png"
# The two pictures side by side, each under a line saying which file it shows.
{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"><style>'
  echo "body{margin:0;background:#0c0c0c;color:#9a9a9a;font:14px sans-serif;width:1528px;display:flex;gap:8px}"
  echo "div{width:760px}p{margin:0;height:${caption}px;line-height:${caption}px;padding-left:16px}img{display:block}"
  echo '</style></head><body>'
  echo "<div><p>As shipped</p><img src=\"shipped.png\" width=\"760\" height=\"$height\"></div>"
  echo "<div><p>With [EnemyHealthText] $example</p><img src=\"percent.png\" width=\"760\" height=\"$height\"></div>"
  echo '</body></html>'
} >"$work/both.html"
shoot "$work/both.html" 1528 $((height + caption)) "$work/bars.png"
cp "$work/bars.png" packaging/Orrivane-README.png
echo "wrote packaging/Orrivane-README.png"

# The settings page as it opens: its script and the rules module start
# within the virtual time Chromium grants before the picture.
settings=build/native/tools/settings-page/Orrivane-Settings.html
"${ORRIVANE_CHROMIUM:-chromium}" --headless --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$work/profile" "${sandbox[@]}" --hide-scrollbars \
  --force-device-scale-factor=1 --window-size=1280,900 --virtual-time-budget=10000 \
  --screenshot="$work/settings.png" "file://$PWD/$settings" 2>/dev/null
cp "$work/settings.png" packaging/Orrivane-Settings.png
echo "wrote packaging/Orrivane-Settings.png"
