#!/usr/bin/env bash
# Renders Brindle's icon (data/icons/app.sandpiper.Brindle.svg) to the PNG
# sizes of the hicolor theme, into data/icons/hicolor/<size>x<size>/apps/.
# The PNGs are committed; run this again after changing the drawing.
# Needs rsvg-convert (Debian package librsvg2-bin).
#   bash tools/icons/render.sh [output-folder]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source=$here/../../data/icons/app.sandpiper.Brindle.svg
out=${1:-$here/../../data/icons/hicolor}
command -v rsvg-convert >/dev/null || { echo "render.sh: rsvg-convert is needed (apt-get install librsvg2-bin)" >&2; exit 1; }

# Keep this list in step with BRINDLE_ICON_SIZES in cmake/Packaging.cmake.
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "$out/${size}x${size}/apps"
  rsvg-convert --width "$size" --height "$size" --format png \
    --output "$out/${size}x${size}/apps/app.sandpiper.Brindle.png" "$source"
done
echo "wrote the PNG icons under $out"
