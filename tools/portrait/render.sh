#!/usr/bin/env bash
# Renders the illustrated portrait to the 640 x 640 JPEG the page embeds.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert (imagemagick).
#   bash tools/portrait/render.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=${1:-$here/../../ui/assets-src/portrait.jpg}
png=$(mktemp --suffix=.png)
trap 'rm -f "$png"' EXIT
rsvg-convert --width 640 --height 640 --output "$png" "$here/portrait.svg"
# Strip metadata so the bytes, and the hashed asset name, depend on the drawing only.
convert "$png" -background '#f7f3ea' -flatten -strip -interlace none -sampling-factor 4:2:0 -quality 86 "$out"
echo "wrote $out"
