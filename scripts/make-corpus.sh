#!/usr/bin/env bash
# Fills a folder with pictures to run whole-program comparisons on: the pictures the tests
# make (the BMP suites' variants among them), variants written by ImageMagick (progressive and
# subsampled JPEG, CMYK, interlaced GIF, 16-bit, palette, grey and translucent PNG, RLE and OS/2
# bitmaps, TIFF, WebP), the BMP suite beside the project when it is there, and the pictures of
# docs/.
#
#   scripts/make-corpus.sh BUILD_DIR FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "$1")
folder=$2
mkdir -p "$folder"
cmake --build "$build" --target make-corpus >/dev/null
"$build/tests/support/make-corpus" "$folder"
cd "$folder"
src=pattern-300x200.png
convert $src -interlace Plane -quality 85 im-progressive.jpg
convert $src -sampling-factor 2x1 -quality 90 im-422.jpg
convert $src -sampling-factor 1x1 -quality 90 im-444.jpg
convert $src -colorspace Gray -quality 90 im-gray.jpg
convert $src -colorspace CMYK -quality 90 im-cmyk.jpg
convert $src -interlace GIF im-interlaced.gif
convert $src -depth 16 im-16bit.png
convert $src -colors 16 PNG8:im-palette.png
convert $src -colorspace Gray im-gray.png
convert $src -alpha set -channel A -fx "i/w" im-rgba.png
convert $src -transparent "rgb(0,0,0)" -colors 64 im-transparent.gif
convert $src -type Grayscale -depth 8 BMP3:im-gray8.bmp
convert $src BMP2:im-os2.bmp
convert $src -compress RLE -colors 200 BMP3:im-rle8.bmp
convert $src im.tif
convert $src im.webp 2>/dev/null || true
if [[ -d "$here/../shared/bmpsuite" ]]; then
  for f in "$here"/../shared/bmpsuite/*.bmp; do cp "$f" "suite-$(basename "$f")"; done
fi
cp "$here/docs/sample.jpg" docs-sample.jpg
cp "$here/docs/screenshot.png" docs-screenshot.png
for f in "$here"/docs/guide/*.png; do cp "$f" "docs-guide-$(basename "$f")"; done
echo "$(ls | wc -l) pictures in $folder"
